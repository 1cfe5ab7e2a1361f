// SPDX-License-Identifier: GPL-3.0-or-later
// Examining one file for the scan, and the scan's two forms of output.
#include "cli/ScanFinding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/PrintableText.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "cli/ExitStatus.h"
#include "container/ContainerDialogs.h"
#include "container/ContainerSniffer.h"
#include "container/DecryptFlow.h"

namespace tamrel::cli {

namespace {

// Reads after the first block go into one heap buffer of 64 * 1024 = 65536 bytes, allocated only
// when the sniffer asks for more than that block.
constexpr std::size_t kTextChunk = std::size_t{64} * 1024;

// Draws nothing and never reports a cancel, so no scan is stopped through a progress window.
class SilentByteProgress : public app::ByteProgressWindow {
 public:
  void SetCaption(const std::string& /*caption*/) override {}
  void SetDetail(const std::string& /*detail*/) override {}
  void SetMeters(int /*current*/, int /*all*/) override {}
  bool CancelRequested() override { return false; }
};

class SilentBigNumProgress : public app::BigNumProgressWindow {
 public:
  void SetMeter(int /*percent*/) override {}
  bool CancelRequested() override { return false; }
};

// The scan asks nobody anything: every question is declined and every secret refused, and
// the errors come back as values.
class ScanSilence : public app::Interaction, public container::ContainerDialogs {
 public:
  // With no buttons the answer is Ok and with one it is that button; with two or more, such as
  // {Yes, No}, the question is declined with Cancel.
  app::Button Message(const app::MessageRequest& request) override {
    if (request.buttons.size() <= 1) return request.buttons.empty() ? app::Button::Ok : request.buttons.front();
    return app::Button::Cancel;
  }
  // No path is chosen, so every file dialog comes back without a file.
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override {
    return {std::nullopt, request.initialDirectory};
  }
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& /*caption*/,
                                                                const std::string& /*detail*/) override {
    return std::make_unique<SilentBigNumProgress>();
  }
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& /*caption*/) override {
    return std::make_unique<SilentByteProgress>();
  }
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  bool SetClipboardText(const std::string& /*text*/) override { return false; }
  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& /*request*/) override {
    return std::nullopt;
  }
  // The key dialog reports that it did not run, so no private key is supplied either.
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& /*request*/) override { return false; }
  container::DestinationReply ChooseDestination(const std::string& /*directory*/) override { return {}; }
};

// Closes a descriptor at the end of the scope.
struct ScanDescriptor {
  int fd = -1;
  ~ScanDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Starts from the container's JSON facts; the size sums each file's stated size with zero or
// negative sizes counted as 0, so sizes 1000, -1 and 234 give 1234.
json::Json DescribedContainer(const container::Container& c, bool listingWaits) {
  json::Json out = json::Container(c);
  if (listingWaits) {
    // The files are listed only once the session key is known: their number is the header's.
    out["listingComplete"] = false;
    out["totalSize"] = nullptr;
    return out;
  }
  std::int64_t total = 0;
  for (const container::FileRow& row : c.files) total += row.header.fileSize > 0 ? row.header.fileSize : 0;
  out["totalSize"] = total;
  return out;
}

// Each mark gets its own settings, silent dialogs, text buffer and DecryptFlow, all gone when it
// returns, so no state passes from one container to the next.
ScanEntry OpenMarked(const std::string& path, const container::ContainerMark& mark) {
  ScanEntry entry;
  entry.path = path;
  if (!mark.binary) {
    entry.line = mark.line;
    entry.offset = mark.offset;
  }
  app::SettingsState settings;
  ScanSilence silence;
  app::TextBuffer editor;
  container::DecryptFlow page(settings, silence, silence, editor);
  // With the listing waiting for a key that never comes, a container whose file headers need the
  // session key is described from its header alone.
  page.SetListingWaitsForKey(true);
  container::ContainerInput input;
  input.path = path;
  input.keepForRereading = false;
  // An armor mark makes the flow start reading at its own block, so a file with several blocks
  // yields several entries.
  if (!mark.binary) input.armorFrom = mark.offset;
  const app::Status opened = page.OpenContainerInput(input);
  const container::Container* c = page.Open();
  // An input that opened yet left no container is reported as an internal error; otherwise the
  // opening's own error is kept.
  if (!opened || c == nullptr) {
    entry.error = opened ? app::Error::Make(app::ErrorCode::Internal, "the container did not open") : opened.error();
  } else {
    entry.container = DescribedContainer(*c, page.ListingWaits());
    // An error that ended the listing early is kept beside the container's facts, and ScanLine
    // then reports it as damage.
    entry.error = c->listingStop;
  }
  entry.status = entry.error ? ExitStatusFor(entry.error->code) : kExitOk;
  // The entry holds only the JSON built above, so the container can be closed before returning.
  page.CloseContainer();
  return entry;
}

// Each id is preceded by a space, so ["A", "B"] gives " A B"; an empty list gives an empty string.
std::string KeyList(const json::Json& ids) {
  std::string text;
  for (const json::Json& id : ids) text += " " + id.get<std::string>();
  return text;
}

// Messages may hold the line break "\r"; one line is wanted here.
std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return app::EscapeControls(text);
}

}  // namespace

// Any errno yields the bad-input status; its text goes into the message, and the number is kept
// with the error.
ScanEntry UnreadableEntry(const std::string& path, const std::string& what, int error) {
  ScanEntry entry;
  entry.path = path;
  entry.unreadable = true;
  entry.error = app::Error::Make(app::ErrorCode::Io, what + ": " + std::strerror(error), error);
  entry.status = kExitBadInput;
  return entry;
}

std::vector<ScanEntry> ExamineFile(const std::string& path, bool followLinks) {
  // Not blocking: a file that became a pipe since the walk saw it must not hold the scan.
  ScanDescriptor file{
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW))};
  // A path that cannot be opened gives one unreadable entry instead of none.
  if (file.fd < 0) return {UnreadableEntry(path, "cannot open", errno)};
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return {UnreadableEntry(path, "cannot examine", errno)};
  // Directories, pipes and devices yield no entries and no error, so they are passed over without
  // a word.
  if (!S_ISREG(st.st_mode)) return {};

  container::ContainerSniffer sniffer;
  // The first read is at most one sniffer block, kept on the stack.
  std::array<std::uint8_t, container::ContainerSniffer::kFirstBlock> first{};
  std::unique_ptr<std::uint8_t[]> chunk;
  std::uint8_t* buffer = first.data();
  std::size_t want = first.size();
  // The size it had when opened: a text read to there needs no further read to see its end.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer, want);
    if (got < 0) {
      // A read broken by a signal is repeated.
      if (errno == EINTR) continue;
      return {UnreadableEntry(path, "cannot read", errno)};
    }
    // The first read decides; a text is read on to its end in larger pieces.
    if (!sniffer.Feed({buffer, static_cast<std::size_t>(got)}) || got == 0) break;
    done += static_cast<std::uint64_t>(got);
    // A 100-byte file read whole by its first read stops here, with no second read to return 0; a
    // file that grows during the scan is not read past its opening size.
    if (done >= size) break;
    if (!chunk) {
      chunk = std::make_unique<std::uint8_t[]>(kTextChunk);
      buffer = chunk.get();
      want = kTextChunk;
    }
  }
  ::close(std::exchange(file.fd, -1));

  std::vector<ScanEntry> entries;
  // A file with no marks gives an empty list.
  for (const container::ContainerMark& mark : sniffer.Marks()) entries.push_back(OpenMarked(path, mark));
  return entries;
}

std::string ScanLine(const ScanEntry& entry) {
  std::string text = app::EscapeControls(entry.path);
  if (entry.line) text += ", line " + std::to_string(*entry.line);
  text += ": ";
  if (entry.unreadable) return text + OneLine(entry.error->message);
  const json::Json& c = entry.container;
  const std::string encoding = entry.line ? "armor" : "binary";
  // A null container with an error means the mark was found but did not open; the encoding comes
  // from whether the entry has a line.
  if (c.is_null()) return text + "damaged " + encoding + " container: " + OneLine(entry.error->message);

  text += encoding;
  if (c["split"].get<bool>()) text += " (split)";
  text += ", format " + std::to_string(c["formatCode"].get<int>()) + ", " + c["cipher"].get<std::string>();
  if (c["keyForm"] == "public") {
    text += ", public key, recipients" + (c["recipients"].empty() ? std::string(" none") : KeyList(c["recipients"]));
    if (!c["trustees"].empty())
      text += ", trustees " + std::to_string(c["threshold"].get<int>()) + "/" + std::to_string(c["trustees"].size()) +
              KeyList(c["trustees"]);
  } else {
    text += ", private key";
  }
  text += c["signer"].is_null() ? ", not signed" : ", signed by " + c["signer"].get<std::string>();
  const std::size_t stated = c["statedFileCount"].get<std::size_t>();
  // A null size is DescribedContainer's sign that the listing waited for a key, so only the
  // header's stated count is known.
  if (c["totalSize"].is_null())
    return text + ", " + app::CountText(static_cast<long long>(stated), "file") + ", headers encrypted";
  const std::size_t listed = c["fileCount"].get<std::size_t>();
  // When the listing stopped early the counts differ, as in "2 of 5 files listed".
  text += ", " + (listed == stated ? app::CountText(static_cast<long long>(listed), "file")
                                   : std::to_string(listed) + " of " + std::to_string(stated) + " files listed");
  text += ", " + app::CountText(c["totalSize"].get<long long>(), "byte");
  if (entry.error) text += "; damaged: " + OneLine(entry.error->message);
  return text;
}

json::Json ScanJson(const ScanEntry& entry) {
  json::Json out = json::Document("scan", entry.status, entry.error);
  out["path"] = entry.path;
  out["line"] = entry.line ? json::Json(*entry.line) : json::Json(nullptr);
  out["offset"] = entry.offset ? json::Json(*entry.offset) : json::Json(nullptr);
  // Unreadable files have no encoding; binary entries have a null line and offset.
  out["encoding"] = entry.unreadable ? json::Json(nullptr) : json::Json(entry.line ? "armor" : "binary");
  out["container"] = entry.container;
  return out;
}

std::string JsonLine(const json::Json& value) {
  // As the documents: characters beyond ASCII escaped, names that are not UTF-8 replaced.
  return value.dump(-1, ' ', true, json::Json::error_handler_t::replace) + "\n";
}

}  // namespace tamrel::cli
