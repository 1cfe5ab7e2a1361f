// SPDX-License-Identifier: GPL-3.0-or-later
// The TMR container writer: streams the sections of a planned container through one sink
// (binary bytes or armor lines, in memory or on disk), encrypting as it goes.
#include "forge/ContainerForge.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <stdexcept>

#include "crypto/ByteOrder.h"
#include "forge/ContainerPlan.h"
#include "forge/ForgeCipher.h"
#include "forge/LzssStreamEncoder.h"
#include "forge/SectionSink.h"

namespace tamrel::forge {

namespace {

constexpr std::size_t kPiece = 8192;  // the reader's piece size

void Append(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length) {
  out.insert(out.end(), data, data + length);
}

// Stored data in pieces of the reader's size, encrypted, the last piece padded with zeros.
class DataWriter {
 public:
  DataWriter(ForgeCipher& cipher, SectionSink& sink) : m_cipher(cipher), m_sink(sink) {}
  // Collects data into whole pieces and passes each one on as soon as it is full, so only the last
  // piece of a file can be short.
  void Put(const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
      const std::size_t take = std::min(length, kPiece - m_fill);
      std::copy(data, data + take, m_buffer.begin() + static_cast<std::ptrdiff_t>(m_fill));
      m_fill += take;
      data += take;
      length -= take;
      if (m_fill == kPiece) Flush();
    }
  }
  void Finish() {
    // Pads the tail with zeros to a multiple of 8. For 8195 bytes, one full piece goes out in Put,
    // then 3 bytes are padded to 8 here. When m_fill is 0, zero bytes are passed on.
    const std::size_t padded = RoundUp8(m_fill);
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_fill),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(padded), 0);
    m_fill = padded;
    Flush();
  }

 private:
  void Flush() {
    // Encrypts in place, so the sink sees only ciphertext. The cipher is not restarted between
    // pieces; WriteFileData calls Start once per file before the first Put.
    m_cipher.Encrypt(m_buffer.data(), m_fill);
    m_sink.Write(m_buffer.data(), m_fill);
    m_fill = 0;
  }

  ForgeCipher& m_cipher;
  SectionSink& m_sink;
  std::array<std::uint8_t, kPiece> m_buffer{};
  std::size_t m_fill = 0;
};

void WriteFileData(ContainerPlan& p, PlannedFile& f, SectionSink& sink) {
  const ForgeFile& file = *f.file;
  // The 8-byte data IV goes out in clear ahead of the data, which is why LayOut counts a data
  // section as 8 + RoundUp8(storedSize).
  sink.Write(f.dataIv.data(), f.dataIv.size());
  p.cipher->Start(f.dataIv);
  DataWriter writer(*p.cipher, sink);
  // Three paths: stored bytes kept from planning, generated content stored as is, or generated
  // content compressed here.
  if (!IsGenerated(file)) {
    writer.Put(f.stored.data(), f.stored.size());
  } else if (file.method == 0) {
    ForEachGeneratedPiece(file, [&](const std::uint8_t* data, std::size_t n) { writer.Put(data, n); });
  } else {
    // Generated content is compressed a second time with the same stream encoder and chain limit
    // that Measure used, so its length matches the planned storedSize. This needs the generator to
    // return the same bytes on both passes.
    LzssStreamEncoder encoder(kStreamMaxChain);
    std::vector<std::uint8_t> out;
    ForEachGeneratedPiece(file, [&](const std::uint8_t* data, std::size_t n) {
      encoder.Feed(data, n, out);
      writer.Put(out.data(), out.size());
      // out is cleared after each piece so that only newly produced bytes are passed on.
      out.clear();
    });
    // Flushes whatever the encoder still holds after the last piece.
    encoder.Finish(out);
    writer.Put(out.data(), out.size());
  }
  writer.Finish();
  // Closes the data section so the next record starts on a fresh armor line.
  sink.EndSection();
}

// position: the sink's offset in bytes (binary) or lines (armor), to check the layout against.
void Emit(ContainerPlan& p, SectionSink& sink, const std::function<std::uint64_t()>& position) {
  const ContainerOptions& o = *p.options;
  // Only the binary form writes the 5-byte "TMRX" and code head; in the armor, ArmorWriter's Begin
  // line carries it. This is why LayOut starts byte offsets at 5 and lines at 1.
  const bool binary = o.form == ContainerForm::Binary;
  if (binary) {
    const std::uint8_t formatHead[5] = {'T', 'M', 'R', 'X', o.formatCode};
    sink.Write(formatHead, sizeof formatHead);
  }
  sink.Write(p.head.data(), p.head.size());
  sink.EndSection();
  if (!p.signature.empty()) {
    sink.Write(p.signature.data(), p.signature.size());
    sink.EndSection();
  }
  // Before each record, the sink's current byte offset or next line number is compared with the
  // position LayOut gave it.
  for (PlannedFile& f : p.files) {
    // The planned layout is what the next-entry fields promise; a mismatch is a forge bug.
    if (position() != (binary ? f.info.binaryOffset : f.info.armorLine))
      throw std::logic_error("forged record does not start where its layout says");
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> body = f.localHeader;
    // With encrypted headers the record is the IV, then the length, then the header encrypted in
    // place. The length field therefore equals the plaintext size.
    if (o.headersEncrypted) {
      Append(record, f.headerIv.data(), f.headerIv.size());
      // The cipher is restarted with each header's own IV; WriteFileData restarts it again with
      // the data IV.
      p.cipher->Start(f.headerIv);
      p.cipher->Encrypt(body.data(), body.size());
    }
    std::uint8_t length[2];
    // The length is two bytes, little-endian. PlanContainer caps a local header at 296 bytes, so
    // it fits.
    crypto::Store16Le(length, static_cast<std::uint16_t>(body.size()));
    Append(record, length, sizeof length);
    Append(record, body.data(), body.size());
    // The whole record goes out in one Write and one EndSection, so in the armor it takes
    // LinesFor(recordLength) lines, as LayOut counts.
    sink.Write(record.data(), record.size());
    sink.EndSection();
    WriteFileData(p, f, sink);
  }
}

// Built from the plan alone, before any data is written, so it comes out the same whether the
// bytes go to memory or to disk. binary and parts are filled in later by the caller.
ForgedContainer Result(const ContainerPlan& p) {
  ForgedContainer c;
  c.form = p.options->form;
  // The same terminator is used by FileLineSink on disk and by ArmorText in memory.
  c.lineEnd = p.options->armor.crlf ? "\r\n" : "\n";
  c.sessionKey = p.sessionKey;
  for (const PlannedFile& f : p.files) c.files.push_back(f.info);
  return c;
}

class MemoryBinarySink final : public SectionSink {
 public:
  explicit MemoryBinarySink(std::vector<std::uint8_t>& out) : m_out(out) {}
  void Write(const std::uint8_t* data, std::size_t length) override { Append(m_out, data, length); }
  // The binary form has no lines, so section ends do nothing here.
  void EndSection() override {}

 private:
  std::vector<std::uint8_t>& m_out;
};

class FileBinarySink final : public SectionSink {
 public:
  explicit FileBinarySink(const std::filesystem::path& path) : m_out(path, std::ios::binary | std::ios::trunc) {
    if (!m_out) throw std::runtime_error("cannot create " + path.string());
  }
  void Write(const std::uint8_t* data, std::size_t length) override {
    m_out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    // Keeps its own count of bytes handed to the stream, which Emit uses as the position.
    m_written += length;
  }
  void EndSection() override {}
  std::uint64_t Written() const { return m_written; }
  void Close(const std::filesystem::path& path) {
    m_out.close();
    // A failure in an earlier write or in the final flush shows in the stream state checked after
    // close.
    if (!m_out) throw std::runtime_error("cannot write " + path.string());
  }

 private:
  std::ofstream m_out;
  std::uint64_t m_written = 0;
};

class MemoryLineSink final : public ArmorLineSink {
 public:
  explicit MemoryLineSink(std::vector<std::vector<std::string>>& parts) : m_parts(parts) {}
  // Each part starts a new list of lines, and Line appends to the newest one, so StartPart must
  // come first; ArmorWriter's constructor calls it.
  void StartPart(std::size_t) override { m_parts.emplace_back(); }
  void Line(std::string_view line) override { m_parts.back().emplace_back(line); }

 private:
  std::vector<std::vector<std::string>>& m_parts;
};

class FileLineSink final : public ArmorLineSink {
 public:
  FileLineSink(std::filesystem::path firstPart, std::string lineEnd)
      : m_firstPart(std::move(firstPart)), m_lineEnd(std::move(lineEnd)) {}
  void StartPart(std::size_t part) override {
    // The previous part is closed first, so its write errors surface before the next file is
    // opened.
    Close();
    // Part 1 uses the given path. Later parts take SplitPartPath names, for example "x.P01"
    // becomes "x.P02".
    m_path = part == 1 ? m_firstPart : SplitPartPath(m_firstPart, part);
    m_out.open(m_path, std::ios::binary | std::ios::trunc);
    if (!m_out) throw std::runtime_error("cannot create " + m_path.string());
  }
  void Line(std::string_view line) override { m_out << line << m_lineEnd; }
  void Close() {
    // Does nothing when no part is open, so both StartPart for part 1 and the caller after Finish
    // can call it.
    if (!m_out.is_open()) return;
    m_out.close();
    if (!m_out) throw std::runtime_error("cannot write " + m_path.string());
  }

 private:
  std::filesystem::path m_firstPart;
  std::string m_lineEnd;
  std::filesystem::path m_path;
  std::ofstream m_out;
};

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Only the state after close is checked, which covers a failed open as well as failed writes.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

ContentGenerator PseudoRandomContent(std::uint64_t seed) {
  // The seed is captured by value, so the generator stays usable after this function returns.
  return [seed](std::uint64_t offset, std::span<std::uint8_t> out) {
    // SplitMix64 of the 8-byte block index: any offset can be produced on its own.
    for (std::size_t i = 0; i < out.size();) {
      const std::uint64_t at = offset + i;
      // Each 8-byte block index gets its own 64-bit value. Offset 10 falls in block 1 and starts
      // at byte 2 of that value, least significant byte first.
      std::uint64_t z = seed + (at / 8 + 1) * 0x9E3779B97F4A7C15ull;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      // Stops at the end of the block or of the output, so an unaligned start or end uses only
      // part of a block.
      for (std::uint64_t b = at % 8; b < 8 && i < out.size(); ++b, ++i)
        out[i] = static_cast<std::uint8_t>(z >> (8 * b));
    }
  };
}

std::string PseudoRandomText(std::size_t n, std::uint64_t seed) {
  std::string out(n, '\0');
  // Runs the generator from offset 0 straight into the string's bytes.
  PseudoRandomContent(seed)(0, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), n));
  return out;
}

ContentGenerator RepeatingTextContent(std::string text) {
  assert(!text.empty());
  return [text = std::move(text)](std::uint64_t offset, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<std::uint8_t>(text[static_cast<std::size_t>((offset + i) % text.size())]);
  };
}

std::uint32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
  // The year is kept as 7 bits counted from 1980, hence the 1980..2107 check. Seconds/2 go in bits
  // 0-4, the minute at 5, hour at 11, day at 16 and month at 21; those fields are not
  // range-checked.
  assert(year >= 1980 && year <= 2107);
  return static_cast<std::uint32_t>(second / 2) | (static_cast<std::uint32_t>(minute) << 5) |
         (static_cast<std::uint32_t>(hour) << 11) | (static_cast<std::uint32_t>(day) << 16) |
         (static_cast<std::uint32_t>(month) << 21) | (static_cast<std::uint32_t>(year - 1980) << 25);
}

std::string ForgedContainer::ArmorText(std::size_t part) const {
  assert(part >= 1 && part <= parts.size());
  std::string text;
  // Every line, the last one included, gets the terminator.
  for (const std::string& line : parts[part - 1]) text += line + lineEnd;
  return text;
}

ForgedContainer ForgeContainer(const ContainerOptions& options) {
  ContainerPlan p = PlanContainer(options);
  ForgedContainer c = Result(p);
  if (options.form == ContainerForm::Binary) {
    MemoryBinarySink sink(c.binary);
    // In the binary form the position is the number of bytes written so far.
    Emit(p, sink, [&] { return static_cast<std::uint64_t>(c.binary.size()); });
  } else {
    MemoryLineSink lines(c.parts);
    ArmorWriter armor(options.armor, options.formatCode, lines);
    // In the armor the position is the next line number, counted from 1 after the Begin line.
    Emit(p, armor, [&] { return static_cast<std::uint64_t>(armor.NextLine()); });
    // Finish must follow Emit: it flushes the last short line and writes "End TMR".
    armor.Finish();
  }
  return c;
}

ForgedContainer ForgeContainerToDisk(const ContainerOptions& options, const std::filesystem::path& path) {
  ContainerPlan p = PlanContainer(options);
  ForgedContainer c = Result(p);
  if (options.form == ContainerForm::Binary) {
    FileBinarySink sink(path);
    Emit(p, sink, [&] { return sink.Written(); });
    sink.Close(path);
  } else {
    FileLineSink lines(path, c.lineEnd);
    ArmorWriter armor(options.armor, options.formatCode, lines);
    Emit(p, armor, [&] { return static_cast<std::uint64_t>(armor.NextLine()); });
    armor.Finish();
    // Closes the last part; StartPart already closed the earlier ones.
    lines.Close();
  }
  return c;
}

std::filesystem::path SplitPartPath(const std::filesystem::path& firstPart, std::size_t part) {
  assert(part >= 1 && part <= 99);
  std::string name = firstPart.string();
  assert(name.size() >= 2);
  // Drops the last two characters and appends the part number as two digits, so part 12 of "c.P01"
  // is "c.P12". The assert keeps the part number to two digits.
  name.resize(name.size() - 2);
  name += static_cast<char>('0' + part / 10);
  name += static_cast<char>('0' + part % 10);
  return name;
}

void WriteBinaryFile(const std::filesystem::path& path, const ForgedContainer& container) {
  assert(container.form == ContainerForm::Binary);
  // The bytes are copied into a string so that WriteText can be shared.
  WriteText(path, std::string(container.binary.begin(), container.binary.end()));
}

void WriteArmorFile(const std::filesystem::path& path, const ForgedContainer& container) {
  // Handles only a one-part armor; split containers go through WriteSplitParts.
  assert(container.form == ContainerForm::Armor && container.parts.size() == 1);
  WriteText(path, container.ArmorText(1));
}

std::vector<std::filesystem::path> WriteSplitParts(const std::filesystem::path& firstPart,
                                                   const ForgedContainer& container) {
  assert(container.form == ContainerForm::Armor);
  std::vector<std::filesystem::path> paths;
  for (std::size_t part = 1; part <= container.parts.size(); ++part) {
    // Uses the same names as FileLineSink, so split parts written from memory and streamed to disk
    // end up under the same paths.
    paths.push_back(part == 1 ? firstPart : SplitPartPath(firstPart, part));
    WriteText(paths.back(), container.ArmorText(part));
  }
  return paths;
}

}  // namespace tamrel::forge
