// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "forge/LzssEncoder.h"

namespace tamrel::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds a compressed stream in pieces of the given sizes (cycled) and records every flush.
class RecordingStream : public LzssStream {
 public:
  // The base class receives the two ring-sized buffers; by default every Fill offers one whole
  // buffer of input.
  RecordingStream(const Bytes& compressed, std::vector<std::size_t> pieces = {kLzssBufferSize})
      : LzssStream(m_in, m_out), m_compressed(compressed), m_pieces(std::move(pieces)) {}

  std::size_t Fill() override {
    // Piece sizes are cycled by fill count, so {1, 7} gives 1, 7, 1, 7 and so on; each size must
    // fit in m_in, which holds kLzssBufferSize bytes.
    const std::size_t want = m_pieces[m_fills++ % m_pieces.size()];
    // Clamped to what is left, so once every compressed byte is taken Fill returns 0.
    const std::size_t count = std::min(want, m_compressed.size() - m_taken);
    std::copy_n(m_compressed.begin() + static_cast<std::ptrdiff_t>(m_taken), count, m_in.begin());
    m_taken += count;
    return count;
  }

  // Each flush is recorded by its count, and that many bytes from the start of the output buffer
  // are appended.
  void Flush(std::size_t count) override {
    flushes.push_back(count);
    output.insert(output.end(), m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(count));
  }

  Bytes output;
  std::vector<std::size_t> flushes;

 private:
  std::array<std::uint8_t, kLzssBufferSize> m_in{};
  std::array<std::uint8_t, kLzssBufferSize> m_out{};
  Bytes m_compressed;
  std::vector<std::size_t> m_pieces;
  std::size_t m_taken = 0;
  std::size_t m_fills = 0;
};

// Runs LzssDecode over a whole compressed stream and returns everything it flushed.
Bytes Decode(const Bytes& compressed, std::vector<std::size_t> pieces = {kLzssBufferSize}) {
  RecordingStream stream(compressed, std::move(pieces));
  LzssDecode(stream);
  return stream.output;
}

// A reference item: ring position and length 3..18.
void PutReference(Bytes& out, unsigned position, unsigned length) {
  // The first byte holds the low 8 bits of the position; the second holds the high 4 bits in its
  // upper nibble and length minus 3 in its lower nibble, so position 4078 (0xFEE) with length 18
  // gives 0xEE, 0xFF.
  out.push_back(static_cast<std::uint8_t>(position & 0xFF));
  out.push_back(static_cast<std::uint8_t>(((position >> 8) << 4) | (length - 3)));
}

// Even with no input the decoder flushes once, with a count of zero.
TEST(Lzss, EmptyInputFlushesZeroOnce) {
  RecordingStream stream({});
  LzssDecode(stream);
  EXPECT_TRUE(stream.output.empty());
  EXPECT_EQ(stream.flushes, std::vector<std::size_t>{0});
}

TEST(Lzss, HandMadeStreams) {
  struct Case {
    const char* name;
    Bytes compressed;
    Bytes expected;
  };
  std::vector<Case> cases;
  // A flag byte of 0xFF marks all eight following items as literals.
  cases.push_back(
      {"eight literals", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}});
  {
    // A reference before anything was written reads the zero-filled ring.
    Bytes c = {0x00};
    // Flag 0x00 makes every item a reference, with the ring still all zeros.
    PutReference(c, 0, 5);
    cases.push_back({"reference into the untouched ring", c, Bytes(5, 0)});
  }
  {
    // Literal 'x' lands at 4078; a reference at 4078 of length 18 repeats it.
    Bytes c = {0x01, 'x'};
    // Flag 0x01 marks the first item as a literal and the rest as references; here the reference
    // bytes are 0xEE, 0xFF, and with the literal the output is 19 bytes of 'x'.
    PutReference(c, 4078, 18);
    cases.push_back({"reference one behind r repeats one byte", c, Bytes(19, 'x')});
  }
  {
    // "ab" then a reference to 4078 of length 6 overlapping its own output: "ab" x 4.
    Bytes c = {0x03, 'a', 'b'};
    // Flag 0x03 marks two literals and then a reference, which reads bytes it is writing itself.
    PutReference(c, 4078, 6);
    cases.push_back({"overlapping reference", c, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}});
  }
  {
    // Position 4095 wraps to 0 during the copy; all still zero.
    Bytes c = {0x00};
    PutReference(c, 4095, 4);
    cases.push_back({"reference wrapping around the ring end", c, Bytes(4, 0)});
  }
  // Truncated input gives only what was fully decoded: a lone flag byte, or a reference cut after
  // its first byte, adds nothing.
  cases.push_back({"input ends after a flag byte", {0xFF}, {}});
  cases.push_back({"input ends inside the group", {0xFF, 'a', 'b'}, {'a', 'b'}});
  cases.push_back({"input ends after the first byte of a reference", {0x01, 'q', 0x10}, {'q'}});
  for (const Case& c : cases) EXPECT_EQ(Decode(c.compressed), c.expected) << c.name;
}

// Output of exactly one buffer gives one full flush and then a final flush of zero.
TEST(Lzss, ExactlyOneBufferIsFlushedThenZero) {
  Bytes data(kLzssBufferSize);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  RecordingStream stream(forge::LzssEncode(data, {.maxChain = 0}));
  LzssDecode(stream);
  EXPECT_EQ(stream.output, data);
  EXPECT_EQ(stream.flushes, (std::vector<std::size_t>{kLzssBufferSize, 0}));
}

// The data depends only on the seed, so each size can be rebuilt the same way.
Bytes SampleData(std::size_t size, unsigned seed) {
  // Text-like data with repeats near and far, runs of zeros and random stretches.
  std::mt19937 rng(seed);
  Bytes data;
  const std::string words[] = {"alpha ", "bravo ", "charlie ", "delta\r\n", "echo ", "foxtrot "};
  while (data.size() < size) {
    switch (rng() % 4) {
      case 0:
        data.insert(data.end(), 1 + rng() % 40, 0);
        break;
      case 1:
        for (int i = 0; i < 5; ++i) data.push_back(static_cast<std::uint8_t>(rng()));
        break;
      default: {
        const std::string& w = words[rng() % 6];
        data.insert(data.end(), w.begin(), w.end());
      }
    }
  }
  // The last chunk can overshoot, so the data is cut back to the requested size.
  data.resize(size);
  return data;
}

TEST(Lzss, RoundTripsThroughTheCompressorInAnyPieceSizes) {
  // Sizes sit on and around 4096 and 8192 to cross the ring and buffer boundaries, and 70000 spans
  // many buffers.
  const std::size_t sizes[] = {1, 3, 17, 4095, 4096, 4097, 8191, 8192, 8193, 70000};
  // Feeds the input whole, one byte at a time, in a mixed cycle, and as a full buffer followed by
  // a 2-byte piece.
  const std::vector<std::vector<std::size_t>> pieceSets = {{8192}, {1}, {1, 7, 8192, 300}, {4096, 2}};
  for (std::size_t size : sizes) {
    const Bytes data = SampleData(size, static_cast<unsigned>(size));
    const Bytes compressed = forge::LzssEncode(data);
    // Only larger inputs must shrink, since small ones may not repeat enough to compress.
    if (size > 1000) {
      EXPECT_LT(compressed.size(), data.size()) << "compressor found no matches";
    }
    for (const auto& pieces : pieceSets) EXPECT_EQ(Decode(compressed, pieces), data) << size;
  }
}

TEST(Lzss, LeadingZerosAreTakenFromTheInitialRing) {
  const Bytes data(300, 0);
  const Bytes compressed = forge::LzssEncode(data);
  // 300 zeros fit in under 50 bytes, because references can copy from the zero-filled ring before
  // any output exists.
  EXPECT_LT(compressed.size(), 50u);
  EXPECT_EQ(Decode(compressed), data);
}

TEST(Lzss, GarbageInputDecodesWithoutFault) {
  std::mt19937 rng(99);
  for (int round = 0; round < 50; ++round) {
    Bytes garbage(rng() % 20000);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
    // Each round uses one fixed input piece size from 1 to 8192.
    RecordingStream stream(garbage, {1 + rng() % 8192});
    LzssDecode(stream);
    ASSERT_FALSE(stream.flushes.empty());
    // Every flush except the last must be a whole buffer, whatever the input.
    for (std::size_t i = 0; i + 1 < stream.flushes.size(); ++i) EXPECT_EQ(stream.flushes[i], kLzssBufferSize);
    // A reference takes two input bytes for at most 18 output bytes.
    EXPECT_LE(stream.output.size(), garbage.size() * 9 + 18);
  }
}

// The caller-driven decoder against LzssDecode, with input and output cut in many ways: the
// same bytes whatever the cuts, including cuts within a reference and an output of one byte.
Bytes Inflate(const Bytes& compressed, std::size_t inPiece, std::size_t outPiece) {
  LzssInflater inflater;
  Bytes result;
  std::vector<std::uint8_t> out(outPiece);
  std::size_t taken = 0;
  for (;;) {
    // Once all input is taken n becomes 0, and further steps are still made so the inflater can
    // hand out output it is holding.
    const std::size_t n = std::min(inPiece, compressed.size() - taken);
    const auto step = inflater.Step({compressed.data() + taken, n}, out);
    taken += step.consumed;
    result.insert(result.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(step.produced));
    // The loop ends only when a step neither takes input nor gives output.
    if (step.produced == 0 && step.consumed == 0) break;
  }
  // At the end all input must be taken and nothing may be left pending in the inflater.
  EXPECT_EQ(taken, compressed.size());
  EXPECT_FALSE(inflater.HasPending());
  return result;
}

// The inputs include an empty stream, long runs of zeros and random garbage; the bytes LzssDecode
// gives for each are the expected result.
TEST(Lzss, InflaterGivesLzssDecodesBytesForAnyCuts) {
  std::mt19937 rng(7);
  std::vector<Bytes> inputs;
  for (const std::size_t size : {0, 1, 300, 4097, 70000})
    inputs.push_back(forge::LzssEncode(SampleData(size, static_cast<unsigned>(size))));
  inputs.push_back(forge::LzssEncode(Bytes(5000, 0)));
  for (int round = 0; round < 10; ++round) {
    Bytes garbage(rng() % 5000);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
    inputs.push_back(garbage);
  }
  // Each pair is an input piece size and an output size, with one-byte cuts on either side.
  const std::pair<std::size_t, std::size_t> cuts[] = {{8192, 8192}, {1, 1}, {3, 17}, {8192, 1}, {1, 8192}, {7, 4096}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Bytes expected = Decode(inputs[i]);
    for (const auto& [inPiece, outPiece] : cuts)
      EXPECT_EQ(Inflate(inputs[i], inPiece, outPiece), expected)
          << "input " << i << " cut " << inPiece << "/" << outPiece;
  }
}

}  // namespace
}  // namespace tamrel::crypto
