// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt page: opening a container and listing its files, closing it, selecting.
#include "container/DecryptFlow.h"

#include <algorithm>
#include <array>

#include "container/RecordReading.h"
#include "container/SessionKeyRecovery.h"
#include "crypto/ByteOrder.h"

namespace tamrel::container {

namespace {

// Label and pattern pairs separated by bars, handed to the open dialog as its filter.
constexpr const char* kTmrFilter = "Tamrel files (*.tmr,*.p01)|*.tmr;*.p01|All files (*.*)|*.*";
// One KeySize byte, then a four-byte little-endian KeyID, come before each entry's masked key.
constexpr std::size_t kEntryFixed = 5;  // KeySize and KeyID

std::string Damaged(const std::string& displayName, const std::string& what) {
  return displayName + " is damaged: " + what;
}

}  // namespace

DecryptFlow::DecryptFlow(app::SettingsState& settings, app::Interaction& ui, ContainerDialogs& dialogs,
                         app::TextBuffer& editorText)
    : m_settings(settings), m_ui(ui), m_dialogs(dialogs), m_editor(editorText), m_keyDialog(settings, ui) {}

DecryptFlow::~DecryptFlow() = default;

// Drops the container, any listing waiting for its key, and the list rows, but leaves the labels
// and buttons as they are.
void DecryptFlow::Forget() {
  m_container.reset();
  m_waitingListing.reset();
  lines.clear();
  selected.clear();
}

void DecryptFlow::CloseContainer() {
  Forget();
  containerLabel = kNoFile;
  cipherLabel.clear();
  encodingLabel.clear();
  keyFormLabel.clear();
  signatureLabel.clear();
  closeEnabled = false;
  selectAllEnabled = false;
  decryptEnabled = false;
}

// This only ever turns Decrypt on; with no rows, every flag stays as it was.
void DecryptFlow::SelectAllFiles() {
  selected.assign(lines.size(), true);
  if (!lines.empty()) decryptEnabled = true;
}

void DecryptFlow::FileListClicked() {
  // The resize keeps the flags in step with the rows, with new rows unselected. Decrypt is turned
  // on once any row is selected and is never turned off here.
  selected.resize(lines.size(), false);
  if (std::find(selected.begin(), selected.end(), true) != selected.end()) decryptEnabled = true;
}

// Each entry is 5 fixed bytes, then c.format.keyBytes of masked key (the 25-byte buffer holds up
// to 20), then EphemeralBytes of the ephemeral value. The list is cleared first, so a read failure
// returns with the entries read so far still in it.
app::Status DecryptFlow::ReadEntries(std::vector<KeyEntry>& entries, std::size_t count) {
  Container& c = *m_container;
  entries.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, kEntryFixed + 20> fixed{};
    if (app::Status read = ReadExactly(c, fixed.data(), kEntryFixed + c.format.keyBytes); !read) return read;
    KeyEntry entry;
    entry.KeySize = fixed[0];
    entry.KeyID = crypto::Load32Le(&fixed[1]);
    // Sizes 0 to 2 are accepted; anything larger is reported as damage instead of being read on.
    if (entry.KeySize > 2)
      return app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::ContainerLimitExceeded,
                              Damaged(c.displayName, "an entry names a key of unknown size."));
    std::copy_n(fixed.begin() + kEntryFixed, c.format.keyBytes, entry.masked.begin());
    std::array<std::uint8_t, 192> ephemeral{};
    if (app::Status read = ReadExactly(c, ephemeral.data(), entry.EphemeralBytes()); !read) return read;
    entry.ephemeral = crypto::BigNumFromBytes(ephemeral.data(), ephemeral.size());
    entries.push_back(entry);
  }
  return app::Ok();
}

app::Status DecryptFlow::ReadContainerHead() {
  Container& c = *m_container;
  std::array<std::uint8_t, kPrivateHeaderSize> bytes{};
  if (app::Status read = ReadExactly(c, bytes.data(), c.format.headerSize); !read) return read;
  c.header = ParseHeader(c.format, bytes.data());
  // Counts are checked before anything is read on their strength, so a damaged header cannot drive
  // the loops below over huge file or entry counts.
  if (c.header.fileCount > kMaxFiles)
    return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::ContainerLimitExceeded,
                            Damaged(c.displayName, "it claims more than 1000 files."));
  if (c.format.form == HeaderForm::PublicKey) {
    if (c.header.recipientCount > kMaxRecipients || c.header.trusteeCount > kMaxTrustees)
      return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::ContainerLimitExceeded,
                              Damaged(c.displayName, "it claims more than 250 recipients or 10 trustees."));
    if (app::Status read = ReadEntries(c.recipients, c.header.recipientCount); !read) return read;
    if (app::Status read = ReadEntries(c.trustees, c.header.trusteeCount); !read) return read;
    // The key dialog gets the entries and the threshold before any password or key is asked for.
    m_keyDialog.SetEntries(c.recipients, c.trustees, c.header.threshold);
  }
  // A new section starts after the key entries, and again after a signature block, before the
  // local header records.
  c.reader.StartSection();
  if (c.header.signedFlag) {
    std::array<std::uint8_t, kSignatureBlockSize> block{};
    if (app::Status read = ReadExactly(c, block.data(), block.size()); !read) return read;
    c.signature = ParseSignatureBlock(block.data());
    c.reader.StartSection();
  }
  return app::Ok();
}

app::Status DecryptFlow::ListFiles() {
  Container& c = *m_container;
  const std::size_t count = c.header.fileCount;
  // Each row keeps the reader position where its record began, taken before the record is read.
  for (std::size_t i = 0; i < count; ++i) {
    FileRow row;
    row.position = c.reader.Position();
    // A read failure keeps the rows listed so far and records the error in listingStop. A bad
    // magic instead closes the whole container and returns the error.
    if (app::Status read = ReadLocalHeaderRecord(c, row.header); !read) {
      // The files listed so far stay.
      m_ui.ShowError(read.error());
      c.listingStop = read.error();
      break;
    }
    if (!row.header.magicOk) {
      const app::Error corrupted = CorruptedLocalHeader();
      m_ui.ShowError(corrupted);
      CloseContainer();
      return corrupted;
    }
    row.displayLine = FileDisplayLine(row.header);
    lines.push_back(row.displayLine);
    c.files.push_back(std::move(row));
    // The last file's nextEntry is never followed. For the others, an entry that points back into
    // the data just listed would overlap it, so listing stops there.
    if (i + 1 < count) {
      if (c.files.back().header.nextEntry < FirstEntryAfterData(c.reader, c.files.back().header)) {
        c.listingStop = app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::EntriesOverlap,
                                         Damaged(c.displayName, "two file entries overlap."));
        m_ui.ShowError(*c.listingStop);
        break;
      }
      c.reader.SkipToNextEntry(c.files.back().header.nextEntry);
      if (c.reader.Failed()) {
        c.listingStop = ReaderError(c);
        m_ui.ShowError(*c.listingStop);
        break;
      }
    }
  }
  // Selection restarts with every row unselected, and the reader is closed. A stop part-way still
  // returns Ok, with its cause left in listingStop.
  selected.assign(lines.size(), false);
  c.reader.Close();
  return app::Ok();
}

app::Status DecryptFlow::OpenContainerInput(const ContainerInput& input) {
  // OpenContainer takes m_input in its TmrFile branch; resetting it afterwards keeps it from
  // reaching a later Open.
  m_input = input;
  app::Status opened = OpenContainer(Source::TmrFile);
  m_input.reset();
  return opened;
}

app::Status DecryptFlow::OpenContainer(Source source) {
  // The new container is built apart from the open one. The open one is closed only once a source
  // is settled, so a cancelled dialog leaves it open.
  std::unique_ptr<Container> next = std::make_unique<Container>();
  Container& c = *next;
  c.source = source;
  if (source == Source::Editor) {
    CloseContainer();
    // Editor lines are numbered from 1, and each wrapped line becomes one paragraph of the armor
    // text.
    for (std::size_t n = 1; n <= m_editor.WrappedLineCount(); ++n) c.armorText.AppendParagraph(m_editor.WrappedLine(n));
    c.displayName = "Editor";
  } else if (source == Source::Clipboard) {
    CloseContainer();
    // When the clipboard has no text, it is taken as empty text.
    c.armorText.SetText(m_ui.ClipboardText().value_or(""));
    c.displayName = "Clipboard";
  } else if (m_input) {
    c.path = m_input->path;
    CloseContainer();
  } else if (!pendingContainer.empty()) {
    c.path = std::exchange(pendingContainer, std::string());
    CloseContainer();
  } else {
    app::FileDialogRequest request;
    request.mode = app::FileDialogRequest::Mode::Open;
    request.title = "Select a TMR file to decrypt";
    request.filter = kTmrFilter;
    request.initialDirectory = m_settings.LastDir;
    const app::FileDialogReply reply = m_ui.ChooseFile(request);
    if (!reply.path) return app::Error::Cancel();  // the open container stays as it was
    c.path = *reply.path;
    m_settings.LastDir = c.path.parent_path().string();
    CloseContainer();
  }

  int formatCode = 0;
  bool binary = false;
  if (source == Source::TmrFile) {
    const std::optional<ContainerInput> input = std::exchange(m_input, std::nullopt);
    app::Status opened = app::Ok();
    // A descriptor has no name of its own, so the caller's displayName is shown.
    if (input && input->descriptor >= 0) {
      c.displayName = input->displayName;
      opened = c.reader.OpenDescriptor(input->descriptor, c.displayName, input->keepForRereading);
    } else {
      c.displayName = c.path.filename().string();
      // Split naming is judged from the path, but c.split takes what the reader reports.
      opened = c.reader.OpenFile(c.path, ContainerReader::IsSplitName(c.path), !input || input->keepForRereading);
      c.split = c.reader.Split();  // a pipe is never split, whatever its name
    }
    if (!opened) return Fail(opened.error());
    std::array<std::uint8_t, 5> head{};
    const auto read = c.reader.ReadHead(head.data(), head.size());
    if (!read) return Fail(read.error());
    m_destination = c.path.parent_path().string();
    // armorFrom forces an armor search even when the file starts with TMRX. A binary container
    // needs all five head bytes, TMRX and a format code; a shorter read goes to the armor search.
    if (input && input->armorFrom) {
      c.reader.SetArmorSearchStart(*input->armorFrom);
    } else if (*read == 5 && std::equal(head.begin(), head.begin() + 4, "TMRX")) {
      c.reader.SetBinary(5);
      formatCode = head[4];
      binary = true;
    }
  } else {
    // Editor and clipboard text are always searched as armor.
    c.reader.UseText(c.armorText);
  }
  // Text sources, and files not taken for binary, are searched for an armor Begin line; its format
  // code takes the place of the fifth head byte.
  if (!binary) {
    const ContainerReader::ArmorStart start = c.reader.FindArmor();
    // The input could not be read or kept: no fault of its content.
    if (const std::optional<app::Error>& failed = c.reader.Failure()) return Fail(*failed);
    // The message names a file or a text, depending on where the bytes came from.
    if (!start.found) {
      if (source == Source::TmrFile)
        return Fail(app::Error::Make(app::ErrorCode::NotAContainer, app::MessageId::NotAContainer,
                                     c.displayName + " is not a valid TMR file."));
      return Fail(app::Error::Make(app::ErrorCode::NotAContainer, app::MessageId::NoArmorInText,
                                   c.displayName + " does not contain a valid ASCII TMR file."));
    }
    formatCode = start.formatCode;
  }
  // m_container is set only once the format is known, so any failure after the source was chosen
  // leaves no container open, the old one having been closed already.
  const auto format = LookupFormat(formatCode);
  if (!format)
    return Fail(app::Error::Make(app::ErrorCode::UnsupportedFormat, app::MessageId::UnrecognizedFormat,
                                 "Unrecognized format in " + c.displayName));
  c.format = *format;
  m_container = std::move(next);
  // ReadContainerHead works on m_container, which is why it is set first; on failure, Forget drops
  // it again.
  if (app::Status head = ReadContainerHead(); !head) {
    Forget();
    return Fail(head.error());
  }

  // When the listing waits for the key, nothing is asked here. Otherwise, Ok starts session key
  // recovery with m_passwordTries tries, and Cancel ends the open as a Cancel error.
  if (c.header.headersEncrypted && !m_listingWaitsForKey) {
    const app::Button answer = m_ui.Ask(app::MessageKind::Information, app::MessageId::HeadersEncrypted,
                                        c.displayName + " headers are encrypted, select OK to decrypt.",
                                        {app::Button::Ok, app::Button::Cancel});
    app::Status recovered = answer == app::Button::Ok
                                ? RecoverSessionKey(c, m_keyDialog, m_ui, m_dialogs, m_passwordTries)
                                : app::Status(app::Error::Cancel());
    if (!recovered) {
      CloseContainer();
      return recovered;  // its messages were shown
    }
  }

  containerLabel = app::CountText(c.header.fileCount, "file") + " in " + c.displayName;
  cipherLabel = c.format.cipherName;
  encodingLabel = std::string(binary ? "Binary format" : "ASCII format") + (c.split ? " (split)" : "");
  keyFormLabel = c.format.form == HeaderForm::PublicKey ? "Public Key" : "Private Key";
  signatureLabel = c.signature ? "Sig: " + c.signature->KeyIdString() : "Not signed";
  closeEnabled = true;
  selectAllEnabled = c.header.fileCount > 0;
  decryptEnabled = false;

  // statedFileCount keeps the header's count, which ListAndCount may lower.
  c.statedFileCount = c.header.fileCount;
  // Still no key: the listing's start is saved and the reader closed, and ListAfterKey resumes
  // from there. The labels already show the stated count.
  if (c.header.headersEncrypted && !c.sessionKeyReady) {
    m_waitingListing = c.reader.Position();
    c.reader.Close();
    return app::Ok();
  }
  return ListAndCount();
}

app::Status DecryptFlow::ListAfterKey() {
  if (!m_container || !m_waitingListing || !m_container->sessionKeyReady)
    return app::Error::Make(app::ErrorCode::BadArgument, "no listing waits for a session key");
  // The exchange clears the waiting position, so ListingWaits turns false even when repositioning
  // fails.
  m_container->reader.SetPosition(*std::exchange(m_waitingListing, std::nullopt));
  if (m_container->reader.Failed()) return Fail(ReaderError(*m_container));
  return ListAndCount();
}

app::Status DecryptFlow::ListAndCount() {
  if (app::Status listed = ListFiles(); !listed) return listed;
  // The row count is below fileCount here, so it fits the cast.
  if (m_container->files.size() < m_container->header.fileCount) {
    // The listing ended early: only listed files can be addressed.
    m_container->header.fileCount = static_cast<std::uint16_t>(m_container->files.size());
    selectAllEnabled = !m_container->files.empty();
  }
  return app::Ok();
}

app::Status DecryptFlow::Fail(const app::Error& error) {
  m_ui.ShowError(error);
  return error;
}

}  // namespace tamrel::container
