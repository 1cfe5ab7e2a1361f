// SPDX-License-Identifier: GPL-3.0-or-later
// A container opened, listed and decrypted as the Decrypt page does it, from a file (binary,
// armor, split armor, or a pipe as standard input), the editor or the clipboard, with a few
// fixed passwords and a small fixed key ring, so that fuzzed containers get past the check value
// into the headers, LZSS and CRC-32. The selected files are decrypted three times: checked on
// one thread and on worker threads, which must end alike in everything, then into the chosen
// sink (files, the editor, the clipboard, or nothing), which may write nothing outside the
// chosen directory.
//
// Input: a flags byte (bits 0-1 source: file, editor, clipboard, split file; bits 2-3 target:
// files, editor, clipboard, nothing; bits 4-5 the password; bit 6 trustee decryption), a byte
// choosing the files (bit 7 all, bit 6 the file comes through a pipe, bits 0-5 the one file),
// then the container; split parts are separated by <<part>>.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInteraction.h"
#include "FuzzKeys.h"
#include "FuzzSupport.h"
#include "container/DecryptFlow.h"
#include "sign/EmbeddedSignatureVerifier.h"

namespace {

using namespace tamrel;
using fuzz::Check;

// Every path under the scratch directory, except what lies in `skip`.
std::set<std::filesystem::path> Listing(const std::filesystem::path& skip) {
  std::set<std::filesystem::path> paths;
  for (auto it = std::filesystem::recursive_directory_iterator(fuzz::ScratchDir()); it != decltype(it)(); ++it) {
    if (it->path() == skip)
      it.disable_recursion_pending();
    else
      paths.insert(it->path());
  }
  return paths;
}

constexpr std::string_view kPartSeparator = "<<part>>";
constexpr std::size_t kMaxParts = 4;

// The container's files under dir; the first part's path.
std::filesystem::path WriteContainer(const std::filesystem::path& dir, std::string_view content, bool split) {
  const std::filesystem::path first = dir / (split ? "box.p01" : "box.tmr");
  for (int part = 1; !content.empty() || part == 1; ++part) {
    std::size_t end = split && part < static_cast<int>(kMaxParts) ? content.find(kPartSeparator) : content.npos;
    const std::string_view bytes = content.substr(0, end);
    const std::filesystem::path path = part == 1 ? first : container::ContainerReader::PartPath(first, part);
    fuzz::WriteScratchFile(std::filesystem::relative(path, fuzz::ScratchDir()).string(), bytes);
    content = end == content.npos ? std::string_view() : content.substr(end + kPartSeparator.size());
  }
  return first;
}

bool SameOutcome(const container::DecryptOutcome& a, const container::DecryptOutcome& b) {
  if (a.decrypted != b.decrypted || a.signature != b.signature || a.files.size() != b.files.size()) return false;
  if (a.stop.has_value() != b.stop.has_value() || (a.stop && a.stop->message != b.stop->message)) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    const container::FileOutcome& x = a.files[i];
    const container::FileOutcome& y = b.files[i];
    if (x.outputName != y.outputName || x.crcFound != y.crcFound || x.status != y.status) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int sourceBits = data[0] & 3;
  const int targetBits = (data[0] >> 2) & 3;
  const std::uint8_t choice = data[1];
  const std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::filesystem::path dir = fuzz::ScratchDir() / "box";
  const std::filesystem::path out = dir / "out";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(out);

  // Standard input stays open while the container is read.
  struct Pipe {
    int ends[2] = {-1, -1};
    ~Pipe() {
      for (int end : ends)
        if (end >= 0) ::close(end);
    }
  } pipe;
  app::SettingsState settings;
  settings.DefaultKeyRing = fuzz::FuzzKeyRing().string();
  settings.DefaultKeyID = fuzz::FuzzKeys()[fuzz::kSigner].keyId;
  fuzz::FuzzInteraction ui;
  ui.password =
      fuzz::ContainerPasswords()[static_cast<std::size_t>((data[0] >> 4) & 3) % fuzz::ContainerPasswords().size()];
  ui.trusteeDecryption = (data[0] & 0x40) != 0;
  ui.destination = out.string();
  app::TextBuffer editor;
  container::DecryptFlow page(settings, ui, ui, editor);
  sign::EmbeddedSignatureVerifier verifier(settings, ui, ui);
  page.SetSignatureCheck(&verifier);

  switch (sourceBits) {
    case 1:
      editor.SetText(content);
      page.OpenContainer(container::Source::Editor);
      break;
    case 2:
      ui.clipboard = std::string(content);
      page.OpenContainer(container::Source::Clipboard);
      break;
    default: {
      container::ContainerInput input;
      input.path = WriteContainer(dir, content, sourceBits == 3);
      if (sourceBits == 0 && (choice & 0x40) != 0) {
        // Inputs fit into the pipe's buffer, so all of it can be written before reading starts.
        Check(::pipe2(pipe.ends, O_CLOEXEC) == 0 && ::fcntl(pipe.ends[1], F_SETPIPE_SZ, 1 << 20) >= 0,
              "cannot make a pipe");
        Check(::write(pipe.ends[1], content.data(), content.size()) == static_cast<ssize_t>(content.size()),
              "cannot fill the pipe");
        ::close(pipe.ends[1]);
        pipe.ends[1] = -1;
        input.descriptor = pipe.ends[0];
        input.displayName = "-";
      }
      page.OpenContainerInput(input);
      break;
    }
  }
  if (page.Open() == nullptr || page.lines.empty()) return 0;

  const container::Target targets[] = {container::Target::DiskFiles, container::Target::Editor,
                                       container::Target::Clipboard, container::Target::Test};
  const container::Target target = targets[targetBits];
  if ((target == container::Target::DiskFiles || target == container::Target::Test) && (choice & 0x80) != 0) {
    page.SelectAllFiles();
  } else {
    // One file: the editor and the clipboard take only one.
    page.selected.assign(page.lines.size(), false);
    page.selected[(choice & 0x3F) % page.lines.size()] = true;
    page.FileListClicked();
  }
  const container::DecryptOutcome serial = page.DecryptSelected(container::Target::Test);
  container::DecryptRequest parallelRun;
  parallelRun.target = container::Target::Test;
  for (std::size_t i = 0; i < page.selected.size(); ++i)
    if (page.selected[i]) parallelRun.rows.push_back(i);
  parallelRun.decipher = {2, 1, 0};
  const container::DecryptOutcome parallel = page.Decrypt(parallelRun);
  Check(SameOutcome(serial, parallel), "deciphering on worker threads ends otherwise than on one thread");
  if (page.Open() == nullptr) return 0;

  const std::set<std::filesystem::path> before = Listing(out);
  page.DecryptSelected(target);

  // Plaintext went only into the chosen directory, as plain files.
  Check(Listing(out) == before, "a file was written outside the output directory");
  for (const auto& entry : std::filesystem::directory_iterator(out))
    Check(entry.is_regular_file() && !entry.is_symlink(), "not a plain file: " + entry.path().string());
  return 0;
}
