// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Decrypt page: the open container, its file list, the labels and the
// buttons' enabled states, and the flows behind Open, Close, Select All and Decrypt. The
// page widget only draws this state and forwards its events.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "container/Container.h"
#include "container/ContainerDialogs.h"
#include "container/DecryptKeyRequest.h"
#include "container/DecryptOutcome.h"
#include "container/DecryptRequest.h"
#include "container/EmbeddedSignatureCheck.h"

namespace tamrel::container {

struct RunPlan;

// A TMR file named by the caller instead of chosen in the file dialog: a path, or an open
// descriptor such as standard input.
struct ContainerInput {
  std::filesystem::path path;
  int descriptor = -1;
  std::string displayName;       // for a descriptor
  bool keepForRereading = true;  // a stream is kept in an unlinked spool so files can be decrypted after listing
  // A path only: the armor is looked for from this byte offset (a line's start) on, and the
  // file is not taken for a binary container: a block found inside a larger text.
  std::optional<std::uint64_t> armorFrom;
};

class DecryptFlow {
 public:
  DecryptFlow(app::SettingsState& settings, app::Interaction& ui, ContainerDialogs& dialogs,
              app::TextBuffer& editorText);
  ~DecryptFlow();

  // Signature verification of signed containers; without it a run ends after the count.
  void SetSignatureCheck(EmbeddedSignatureCheck* check) { m_signatureCheck = check; }

  // State (read by the widget).
  std::vector<std::string> lines;  // DecryptListBox
  std::vector<bool> selected;
  std::string containerLabel = kNoFile;
  std::string cipherLabel, encodingLabel, keyFormLabel, signatureLabel;
  bool closeEnabled = false;
  bool selectAllEnabled = false;
  bool decryptEnabled = false;

  // A container named on the command line, opened by the next TMR file Open.
  std::string pendingContainer;

  // Encrypted headers: opening asks nothing and leaves the listing until the caller has made the
  // session key ready and calls ListAfterKey (a program that supplies keys as values).
  void SetListingWaitsForKey(bool wait) { m_listingWaitsForKey = wait; }
  // Lists the files of a container whose listing waited for its session key. Error: as the
  // listing's in OpenContainer; BadArgument when no listing waits or the key is not ready.
  app::Status ListAfterKey();
  bool ListingWaits() const { return m_waitingListing.has_value(); }

  // How often a wrong password may be typed before recovery fails (1: at once, as a script
  // expects; the desktop program lets the user retype it).
  void SetPasswordTries(int tries) { m_passwordTries = tries; }
  // Asked before a run into the editor replaces its text: whether the text may go (the editor
  // page's question about unsaved text). Without it the text is replaced as it stands.
  void SetEditorGuard(std::function<bool()> mayReplaceEditor) { m_mayReplaceEditor = std::move(mayReplaceEditor); }

  // The open container, or null.
  const Container* Open() const { return m_container.get(); }
  Container* Open() { return m_container.get(); }
  DecryptKeyRequest& KeyRequest() { return m_keyDialog; }

  // Opens and lists a container. Error: what kept it from opening (with its message shown;
  // Cancelled without one). A listing cut short is no error: the container opens with the files
  // listed so far and keeps what stopped it in Container::listingStop.
  app::Status OpenContainer(Source source);
  // Opens the given TMR file as Open does with a file chosen in its dialog.
  app::Status OpenContainerInput(const ContainerInput& input);
  void CloseContainer();
  void SelectAllFiles();
  void FileListClicked();
  // Decrypt with the page's selection: the questions before the run (session key, signature,
  // destination), then the run.
  DecryptOutcome DecryptSelected(Target target);
  // A run the caller describes: the rows it names, and the answers it already has.
  DecryptOutcome Decrypt(const DecryptRequest& request);

  static constexpr const char* kNoFile = "No file selected";

 private:
  app::Status ReadContainerHead();
  app::Status ReadEntries(std::vector<KeyEntry>& entries, std::size_t count);
  app::Status ListFiles();
  // The listing and the count of files it could address.
  app::Status ListAndCount();
  // Shows the error and returns it.
  app::Status Fail(const app::Error& error);
  void Forget();
  // The questions before a run; nullopt when the run ends before it starts (in `stopped`).
  std::optional<RunPlan> Prepare(const DecryptRequest& request, DecryptOutcome& stopped);

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  ContainerDialogs& m_dialogs;
  app::TextBuffer& m_editor;
  DecryptKeyRequest m_keyDialog;
  EmbeddedSignatureCheck* m_signatureCheck = nullptr;
  std::unique_ptr<Container> m_container;
  std::string m_destination;              // the destination dialog's directory
  std::optional<ContainerInput> m_input;  // taken by the next TMR file Open
  int m_passwordTries = 1;
  std::function<bool()> m_mayReplaceEditor;
  bool m_listingWaitsForKey = false;
  std::optional<ReaderPosition> m_waitingListing;  // where the first local header record begins
};

}  // namespace tamrel::container
