// SPDX-License-Identifier: GPL-3.0-or-later
// DecryptRun: one run of decryption once its questions before are answered: for each chosen
// file the steps that decrypt it (its local header, the output it goes to, its data through the
// chain, keeping the output and checking its CRC-32), the byte progress window, the messages
// after the files, and the check of a signed container's signature. Every message is the same
// whichever sink takes the plaintext.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/TextBuffer.h"
#include "container/Container.h"
#include "container/DecryptOutcome.h"
#include "container/DecryptRequest.h"
#include "container/EmbeddedSignatureCheck.h"
#include "container/OutputSink.h"
#include "container/ProgressStage.h"
#include "crypto/Sha.h"

namespace tamrel::container {

// A request with its questions answered.
// Added to the name of a file whose CRC-32 check failed, so that its data is kept but never
// passes for the good file.
inline constexpr const char* kCrcFailedSuffix = ".crc-failed";

struct RunPlan {
  Target target = Target::DiskFiles;
  std::vector<std::size_t> rows;
  std::filesystem::path directory;  // DiskFiles
  OverwriteRule overwrite = OverwriteRule::Ask;
  int outputDescriptor = -1;   // Stream
  OutputSink* sink = nullptr;  // Archive: the caller's
  DecipherOptions decipher;
  bool verifySignature = false;     // the user chose the signer's key
  bool signatureUnchecked = false;  // the user asked for the check but picked no key: said at the end
};

// What the run uses of the program around it.
struct RunServices {
  app::Interaction& ui;
  app::TextBuffer& editor;                           // the Editor target's text
  EmbeddedSignatureCheck* signatureCheck = nullptr;  // with verifySignature
};

class DecryptRun {
 public:
  DecryptRun(Container& container, RunPlan plan, RunServices services);
  ~DecryptRun();
  DecryptRun(const DecryptRun&) = delete;
  DecryptRun& operator=(const DecryptRun&) = delete;

  DecryptOutcome Run();
  // The run met damage that makes the container unusable: its owner closes it.
  bool ContainerDamaged() const { return m_damaged; }

 private:
  // What to do with a file once its name is known.
  enum class Decision {
    Decrypt,
    Skip,  // kept, refused: the run goes on
    Stop,  // the run ends (its error is in the outcome)
  };

  std::unique_ptr<OutputSink> MakeSink() const;
  // What the user is told when the sink cannot take or keep the plaintext.
  app::Error SinkFailure(const app::Error& cause) const;
  // One file; false when the run must stop.
  bool DecryptFile(std::size_t row);
  // Goes to the file's local header record and reads it. Error: shown, the run stops.
  std::optional<LocalHeader> ReadRecord(std::size_t row);
  // The name policy and the overwrite question; sets *replace when an existing file may go.
  Decision ChooseOutput(const std::string& storedName, FileOutcome& file, bool& replace);
  // The file's data into the sink; false when the run must stop.
  bool DecryptData(const LocalHeader& header, FileOutcome& file);
  // Keeps the output (asking again about a file that appeared meanwhile) and checks the CRC-32.
  bool KeepOutput(const LocalHeader& header, FileOutcome& file, bool replace);
  void ShowEndMessages();
  void CheckSignature();
  // After the count: how many files failed their CRC-32 check, and where they were kept.
  void TellCrcFailures();
  // A check the user asked for that could not run is said, never left out.
  void TellSignatureUnchecked();

  app::Button AskOverwrite(const std::string& shownName);
  // Ends the run with an error that has been shown (or needs none: Cancelled).
  bool Stop(app::Error error);
  // Shows the error and ends the run with it.
  bool Fail(app::Error error);

  Container& m_c;
  RunPlan m_plan;
  RunServices m_services;
  DecryptOutcome m_outcome;
  std::unique_ptr<OutputSink> m_ownSink;
  OutputSink* m_sink = nullptr;  // the own sink, or the caller's
  std::unique_ptr<app::ByteProgressWindow> m_progress;
  crypto::Sha m_sha;  // over the plaintext of every file, for the embedded signature
  crypto::ShaDigestBytes m_digest{};
  RunMeter m_meter;
  bool m_overwriteAll = false;
  bool m_damaged = false;
  std::string m_lastName;
};

}  // namespace tamrel::container
