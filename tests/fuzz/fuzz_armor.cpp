// SPDX-License-Identifier: GPL-3.0-or-later
// The container reader on its own: binary files, ASCII armor from a file (whole or split into
// parts) and from a text buffer, read in sections, skipped by line offsets and re-read from
// recorded positions, as the listing and the decryption do.
//
// Input: one byte of flags (bit 0: the text comes from a text buffer, not a file; bit 1: the
// file is the first of split parts; bit 2: the file comes through a pipe, as standard input
// does), four bytes that seed the sequence of reads, then the content; split parts are
// separated by the token <<part>>.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/TextBuffer.h"
#include "container/ContainerReader.h"

namespace {

using tamrel::container::ContainerReader;
using tamrel::container::ReaderForm;
using tamrel::container::ReaderPosition;
using tamrel::fuzz::Check;

constexpr std::string_view kPartSeparator = "<<part>>";
constexpr std::size_t kMaxParts = 8;
constexpr int kMaxSteps = 64;

std::vector<std::string_view> SplitParts(std::string_view content) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < kMaxParts) {
    const std::size_t at = content.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(content.substr(0, at));
    content.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(content);
  return parts;
}

// The reader's own failures carry one of its messages, exactly.
void CheckFailure(const ContainerReader& reader, const std::filesystem::path& dir, const std::string& fileName) {
  if (!reader.Failure()) return;
  const std::string& message = reader.Failure()->message;
  const std::string splitPrefix = "Error opening split file:\r" + dir.string() + "/";
  Check(message == "Unexpected end of file reached." || message == "Error opening " + fileName ||
            message == "Error opening -" || message.rfind(splitPrefix, 0) == 0,
        "unexpected reader message: " + message);
}

struct PipeEnds {
  int fd[2] = {-1, -1};
  ~PipeEnds() {
    for (int end : fd)
      if (end >= 0) ::close(end);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool fromText = (data[0] & 1) != 0;
  const bool split = (data[0] & 2) != 0 && (data[0] & 4) == 0;
  const bool piped = (data[0] & 4) != 0;
  tamrel::fuzz::Choices choices(data[1] | data[2] << 8 | data[3] << 16 | std::uint64_t{data[4]} << 24);
  const std::string_view content(reinterpret_cast<const char*>(data + 5), size - 5);

  ContainerReader reader;
  tamrel::app::TextBuffer text;
  const std::filesystem::path dir = tamrel::fuzz::ScratchDir() / "armor";
  const std::string fileName = split ? "box.p01" : "box.tmr";
  PipeEnds pipeEnds;
  if (fromText) {
    text.SetText(content);
    reader.UseText(text);
  } else if (piped) {
    // Inputs fit into the pipe's buffer, so all of it can be written before reading starts.
    Check(::pipe2(pipeEnds.fd, O_CLOEXEC) == 0 && ::fcntl(pipeEnds.fd[1], F_SETPIPE_SZ, 1 << 20) >= 0,
          "cannot make a pipe");
    Check(::write(pipeEnds.fd[1], content.data(), content.size()) == static_cast<ssize_t>(content.size()),
          "cannot fill the pipe");
    ::close(pipeEnds.fd[1]);
    pipeEnds.fd[1] = -1;
    Check(static_cast<bool>(reader.OpenDescriptor(pipeEnds.fd[0], "-", true)), "cannot read the pipe");
  } else {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directory(dir);
    const std::vector<std::string_view> parts = split ? SplitParts(content) : std::vector{content};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string name =
          k == 0 ? fileName : ContainerReader::PartPath(fileName, static_cast<int>(k + 1)).string();
      tamrel::fuzz::WriteScratchFile("armor/" + name, parts[k]);
    }
    Check(static_cast<bool>(reader.OpenFile(dir / fileName, split)), "cannot open the scratch file");
  }

  // The form as the Decrypt page decides it.
  std::uint8_t head[5] = {};
  const auto headRead = reader.ReadHead(head, sizeof head);
  Check(headRead.ok(), "reading the head of the scratch file failed");
  if (*headRead == 5 && std::string_view(reinterpret_cast<char*>(head), 4) == "TMRX") {
    reader.SetBinary(5);
  } else if (!reader.FindArmor().found) {
    CheckFailure(reader, dir, fileName);
    return 0;
  }
  const bool armor = reader.Form() == ReaderForm::Armor;

  std::vector<std::uint8_t> first(4096), second(4096);
  for (int step = 0; step < kMaxSteps && !reader.Failed(); ++step) {
    const std::size_t n = choices.Next() % 3 == 0 ? choices.Between(1, 4096) : choices.Between(1, 100);
    switch (choices.Next() % 5) {
      case 0: {
        const std::uint64_t lineBefore = reader.LineCounter();
        const std::size_t got = reader.ReadBytes(first.data(), n);
        Check(armor ? got == n : got <= n, "ReadBytes reported a wrong count");
        Check(!armor || reader.Failed() || reader.LineCounter() >= lineBefore, "the line counter went back");
        break;
      }
      case 1: {
        // A section read twice from its recorded position gives the same bytes.
        reader.StartSection();
        const ReaderPosition at = reader.Position();
        const std::size_t got = reader.ReadBytes(first.data(), n);
        if (reader.Failed()) break;
        reader.SetPosition(at);
        const std::size_t again = reader.ReadBytes(second.data(), n);
        if (reader.Failed()) break;
        Check(
            got == again && std::equal(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(got), second.begin()),
            "a section read again from its position differs");
        break;
      }
      case 2: {
        const std::uint64_t before = reader.LineCounter();
        const auto offset = static_cast<std::uint32_t>(choices.Between(0, 40));
        reader.SkipToNextEntry(offset);
        const std::uint64_t target = std::uint64_t{offset} + reader.BeginLine();
        if (armor && !reader.Failed())
          Check(reader.LineCounter() == std::max(before, target), "SkipToNextEntry missed its line");
        break;
      }
      case 3:
        reader.StartSection();
        break;
      case 4: {
        // Closed between runs, opened again by the next position.
        reader.StartSection();
        const ReaderPosition at = reader.Position();
        reader.Close();
        reader.SetPosition(at);
        break;
      }
    }
  }
  CheckFailure(reader, dir, fileName);
  return 0;
}
