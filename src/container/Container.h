// SPDX-License-Identifier: GPL-3.0-or-later
// The open container: where it came from, its reader, header, entries, signature block,
// file table, and its cipher once the session key is known.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/TextBuffer.h"
#include "container/ContainerFormat.h"
#include "container/ContainerReader.h"
#include "container/SessionCipher.h"

namespace tamrel::container {

enum class Source {
  TmrFile = 0,
  Editor = 1,
  Clipboard = 2,
};

// One listed file: where its local header record begins, and what the header said.
struct FileRow {
  ReaderPosition position;
  LocalHeader header;
  std::string displayLine;
};

struct Container {
  Source source = Source::TmrFile;
  std::filesystem::path path;  // TMR file source
  std::string displayName;     // file name, "Editor" or "Clipboard"
  bool split = false;

  ContainerReader reader;
  app::TextBuffer armorText;  // the armored text of an Editor or Clipboard source

  FormatInfo format;
  ContainerHeader header;
  std::vector<KeyEntry> recipients;
  std::vector<KeyEntry> trustees;
  std::optional<SignatureBlock> signature;
  std::vector<FileRow> files;
  std::optional<app::Error> listingStop;  // what ended the listing before its last file
  std::size_t statedFileCount = 0;        // the header's number of files, before a listing cut short

  bool sessionKeyReady = false;
  SessionCipher cipher;
};

}  // namespace tamrel::container
