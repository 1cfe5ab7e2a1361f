// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a signature among a text buffer's wrapped lines, reading its block, decoding the
// data line, and the byte stream of the signed text read in pieces.
#include "sign/SignatureText.h"

#include <gtest/gtest.h>

#include <random>

#include "Hex.h"
#include "forge/Signer.h"
#include "sign/SignedTextReader.h"

namespace tamrel::sign {
namespace {

// The message header, used as is and also changed (a leading blank, an extra character, the first
// dash dropped) to show that recognition is tied to the start of the line.
const std::string kMsg = "-----BEGIN TAMREL SIGNED MESSAGE-----";
// The signature header. The block test reads the text after the 20-character prefix "-----BEGIN
// TMRSIG30 " as the key ID, so this header carries the key ID "-0051A7ED".
const std::string kSig = "-----BEGIN TMRSIG30 -0051A7ED";
const std::string kEnd = "-----END TAMREL SIGNATURE-----";

// Appends each string as one paragraph. The TextBuffer does the wrapping, so the line numbers the
// tests expect are wrapped-line numbers, not paragraph indexes.
app::TextBuffer Buffer(const std::vector<std::string>& paragraphs) {
  app::TextBuffer text;
  for (const std::string& p : paragraphs) text.AppendParagraph(p);
  return text;
}

// Lines numbered from 1 that match none of the three headers. The expected line numbers in the
// cases rely on each one staying a single wrapped line.
std::vector<std::string> Filler(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back("filler line " + std::to_string(i + 1));
  return lines;
}

// Joins the parts in the given order, so a case can state exactly where each header lands.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- recognising lines --------------------------------------------------------------------

struct LineCase {
  // The row's line, then the expected answers of IsMessageHeader, IsSignatureHeader and IsEndLine,
  // in that order.
  std::string line;
  bool message;
  bool signature;
  bool end;
};

// Case never matters. A leading blank, or a missing first dash, always fails. Extra characters
// fail the message header and the end line, but not the signature header, which only needs its
// 20-character prefix including the blank.
TEST(SignatureLines, AreRecognisedIgnoringCaseButNotPosition) {
  const LineCase cases[] = {
      {kMsg, true, false, false},
      {"-----begin tamrel signed message-----", true, false, false},
      {"-----Begin Tamrel Signed Message-----", true, false, false},
      {" " + kMsg, false, false, false},
      {kMsg + "x", false, false, false},
      {kMsg.substr(1), false, false, false},
      {kSig, false, true, false},
      {"-----begin tmrsig30 -0051a7ed and more", false, true, false},
      {"-----BEGIN TMRSIG30 ", false, true, false},  // a header needs only its first 20 characters
      {"-----BEGIN TMRSIG30", false, false, false},  // 19: the blank is part of the header
      {"-----BEGIN TMRSIG30X-0051A7ED", false, false, false},
      {" " + kSig, false, false, false},
      {kEnd, false, false, true},
      {"-----end tamrel signature-----", false, false, true},
      {kEnd + "-", false, false, false},
      {"", false, false, false},
  };
  // Every line goes through all three predicates, so a row also proves that a header of one kind
  // matches neither of the other two. Streaming the line names the failing row.
  for (const LineCase& c : cases) {
    EXPECT_EQ(IsMessageHeader(c.line), c.message) << c.line;
    EXPECT_EQ(IsSignatureHeader(c.line), c.signature) << c.line;
    EXPECT_EQ(IsEndLine(c.line), c.end) << c.line;
  }
}

// ---- finding a signature ------------------------------------------------------------------

struct FindCase {
  // The name is only printed on failure. The two header fields are 1-based wrapped-line numbers,
  // with 0 where the case has no such header; "clear-signed" expects 1 and 3.
  const char* name;
  std::vector<std::string> paragraphs;
  SignatureKind kind;
  std::size_t messageHeader;
  std::size_t signatureHeader;
};

TEST(FindSignature, FollowsTheSearchRules) {
  // A three-line block: header, data line, end line. Appended directly after the message lines,
  // its header lands one line past the last of them.
  const std::vector<std::string> block{kSig, "data", kEnd};
  const FindCase cases[] = {
      {"empty text", {}, SignatureKind::None, 0, 0},
      {"plain text", Filler(5), SignatureKind::None, 0, 0},
      {"clear-signed", Concat({{kMsg, "hello"}, block}), SignatureKind::ClearSigned, 1, 3},
      {"message header on line 100", Concat({Filler(99), {kMsg, "hello"}, block}), SignatureKind::ClearSigned, 100,
       102},
      {"message header on line 101", Concat({Filler(100), {kMsg, "hello"}, block}), SignatureKind::None, 0, 0},
      {"signature header after line 100 still ends the signed text", Concat({{kMsg}, Filler(150), block}),
       SignatureKind::ClearSigned, 1, 152},
      {"signature header on line 3 before a message header on 5", Concat({Filler(2), {kSig, "data", kMsg, "x"}, block}),
       SignatureKind::Detached, 0, 3},
      {"detached on line 100", Concat({Filler(99), block}), SignatureKind::Detached, 0, 100},
      {"detached on line 101", Concat({Filler(100), block}), SignatureKind::None, 0, 0},
      {"two blocks: the last one counts", Concat({{kMsg, "a"}, block, {"b"}, block, {"after"}}),
       SignatureKind::ClearSigned, 1, 7},
      {"lower-case message header", Concat({{"-----begin tamrel signed message-----", "a"}, block}),
       SignatureKind::ClearSigned, 1, 3},
      {"message header followed by blanks and a tab", Concat({{kMsg + "   \t", "a"}, block}),
       SignatureKind::ClearSigned, 1, 3},
      {"message header with a leading blank", {" " + kMsg, "a", "b"}, SignatureKind::None, 0, 0},
      {"leading blank: the signature header is found first", Concat({{" " + kMsg, "a"}, block}),
       SignatureKind::Detached, 0, 3},
      {"no signature header after the message header",
       {"x", kMsg, "a", kEnd},
       SignatureKind::NoSignatureAfterMessage,
       2,
       0},
      {"empty signed text", Concat({{kMsg}, block}), SignatureKind::EmptySignedText, 1, 2},
      {"an empty line is signed text", Concat({{kMsg, ""}, block}), SignatureKind::ClearSigned, 1, 3},
  };
  // Each case builds a fresh buffer, so no state carries from one row to the next.
  for (const FindCase& c : cases) {
    const SignatureLocation found = FindSignature(Buffer(c.paragraphs));
    EXPECT_EQ(found.kind, c.kind) << c.name;
    EXPECT_EQ(found.messageHeader, c.messageHeader) << c.name;
    EXPECT_EQ(found.signatureHeader, c.signatureHeader) << c.name;
  }
}

TEST(FindSignature, CountsWrappedLinesNotParagraphs) {
  // 98 filler lines and one paragraph that wraps into 2 lines put the header on line 101.
  auto paragraphs = Filler(98);
  // Ninety characters with no blank, which the case expects to occupy two wrapped lines.
  paragraphs.push_back(std::string(90, 'x'));
  paragraphs.push_back(kMsg);
  const app::TextBuffer text = Buffer(Concat({paragraphs, {"a", kSig, "d", kEnd}}));
  EXPECT_EQ(FindSignature(text).kind, SignatureKind::None);
}

// ---- the block ----------------------------------------------------------------------------

TEST(ReadSignatureBlock, TakesTheKeyIdAsItStandsAndChecksTheEndLine) {
  // The key ID is expected to be the text after the prefix up to the first blank or the line's
  // end: "-0051A7ED trailing words" gives "-0051A7ED", and "+00" gives "+00". Case is kept as
  // typed.
  struct Case {
    const char* name;
    std::vector<std::string> paragraphs;
    std::string keyId;
    std::string dataLine;
    bool complete;
  };
  // A block is complete only when the line two after the header is an end line, in either case.
  // With the header last, the data line comes back empty.
  const Case cases[] = {
      {"complete", {kSig + " trailing words", "DATA", kEnd}, "-0051A7ED", "DATA", true},
      {"lower-case end line", {kSig, "DATA", "-----end tamrel signature-----"}, "-0051A7ED", "DATA", true},
      {"lower-case key ID is kept", {"-----BEGIN TMRSIG30 -0051a7ed", "D", kEnd}, "-0051a7ed", "D", true},
      {"short header", {"-----BEGIN TMRSIG30 +00", "D", kEnd}, "+00", "D", true},
      {"wrong end line", {kSig, "DATA", kEnd + "x"}, "-0051A7ED", "DATA", false},
      {"header is next-to-last", {kSig, "DATA"}, "-0051A7ED", "DATA", false},
      {"header is last", {kSig}, "-0051A7ED", "", false},
  };
  for (const Case& c : cases) {
    const SignatureBlockText block = ReadSignatureBlock(Buffer(c.paragraphs), 1);
    EXPECT_EQ(block.keyId, c.keyId) << c.name;
    EXPECT_EQ(block.dataLine, c.dataLine) << c.name;
    EXPECT_EQ(block.complete, c.complete) << c.name;
  }
}

// ---- the data line ------------------------------------------------------------------------

TEST(DecodeDataLine, RecoversRandomValuesFromTheForgedLineAndItsFirst54Characters) {
  // A fixed seed makes the 50 random pairs the same on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    forge::SignaturePair pair;
    // Twenty bytes each for r and s, the 40 bytes a data line carries.
    const auto r = test::RandomBytes(rng, 20);
    const auto s = test::RandomBytes(rng, 20);
    std::copy(r.begin(), r.end(), pair.r.begin());
    std::copy(s.begin(), s.end(), pair.s.begin());
    const std::string line = forge::DataLine(pair);
    // 40 bytes at 3 per 4-character group need ceil(40/3) = 14 groups, which is 56 characters. The
    // last group carries only byte 40.
    ASSERT_EQ(line.size(), 56u);
    // Three inputs: the full line; its first 54 characters, where characters 53 and 54 still hold
    // all of byte 40; and a line with a long tail that decoding must ignore.
    for (const std::string& text : {line, line.substr(0, 54), line + "TRAILING CHARACTERS BEYOND 64 ARE NEVER READ"}) {
      const SignatureValues values = DecodeDataLine(text);
      EXPECT_EQ(values.r, pair.r) << text;
      EXPECT_EQ(values.s, pair.s) << text;
    }
  }
}

TEST(DecodeDataLine, KnownLine) {
  // r = 1, s = 2^159 + 0x0102: bytes 00..19 then 20..39, encoded by hand with the alphabet.
  forge::SignaturePair pair;
  pair.r[0] = 1;
  pair.s[0] = 0x02;
  pair.s[1] = 0x01;
  pair.s[19] = 0x80;
  // Layout by group: group 0 holds bytes 0..2, groups 1..5 bytes 3..17, group 6 bytes 18..20 (s[0]
  // = 2 is byte 20), group 7 bytes 21..23, groups 8..12 bytes 24..38, and group 13 byte 39
  // (s[19]). Groups 0 and 7 both read "+E++" because each begins with a byte of 1.
  const std::string line = "+E++" + std::string(20, '+') + "+++0+E++" + std::string(20, '+') + "U+++";
  ASSERT_EQ(line.size(), 56u);
  // The same 56 characters must come both from the encoder and from the hand layout before the
  // decoding is checked.
  EXPECT_EQ(forge::DataLine(pair), line);
  const SignatureValues values = DecodeDataLine(line);
  EXPECT_EQ(values.r, pair.r);
  EXPECT_EQ(values.s, pair.s);
}

TEST(DecodeDataLine, DecodesForeignCharactersByTheReadingRule) {
  // "~" (126) reads as 126 - 59 = 67; "!" (33) as 33 - 46 = -13, i.e. 243 in 8 bits.
  const auto group = [](unsigned a, unsigned b, unsigned c, unsigned d) {
    // Packs four values into three bytes the way the decoder does, without masking them to 6 bits.
    // For (67, 243, 67, 243) this gives 0x10F, 0xF30|0x10 and 0x10C0|0xF3, which the uint8 casts
    // cut to 15, 48 and 243.
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>((a << 2) | (b >> 4)),
                                       static_cast<std::uint8_t>((b << 4) | (c >> 2)),
                                       static_cast<std::uint8_t>((c << 6) | d)};
  };
  const auto first = group(67, 243, 67, 243);
  // The first group holds the foreign characters. The remaining 52 '+' make the line the full 56,
  // and they decode as zero bytes, which r[3] checks.
  const SignatureValues values = DecodeDataLine("~!~!" + std::string(52, '+'));
  EXPECT_EQ(values.r[0], first[0]);
  EXPECT_EQ(values.r[1], first[1]);
  EXPECT_EQ(values.r[2], first[2]);
  EXPECT_EQ(values.r[3], 0);
}

TEST(DecodeDataLine, ShortLinesNeverReadPastTheirEnd) {
  // Undefined bytes are whatever the decoder chooses; reading must stay within the line
  // (the sanitizer build watches) and the defined leading bytes must be right.
  const std::string full = forge::DataLine({{0x11, 0x22, 0x33}, {}});
  // 0..5 straddle the first group boundary. 27 and 53 end partway into a group, and 53 is one
  // short of the 54 that carry every byte.
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 27u, 53u}) {
    const std::string text = full.substr(0, length);
    const SignatureValues values = DecodeDataLine(text);
    if (length >= 4) {
      EXPECT_EQ(values.r[0], 0x11) << length;
    }
  }
}

// ---- the signed text in pieces ------------------------------------------------------------

std::string ReadAll(SignedTextReader& reader, std::size_t capacity, std::vector<std::size_t>* sizes = nullptr) {
  std::string all;
  std::vector<std::uint8_t> buffer(capacity);
  for (;;) {
    const std::size_t n = reader.ReadSignedChunk(buffer.data(), capacity);
    if (n == 0) break;
    if (sizes) sizes->push_back(n);
    all.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return all;
}

TEST(SignedTextReader, DeliversEachWrappedLineWithCrLfWhateverThePieceSize) {
  // Ten words of 9 letters: 99 characters that wrap after the eighth word's blank.
  std::string words;
  // Each word after the first gets one blank in front, giving 10 × 9 + 9 = 99 characters.
  for (char c = 'a'; c < 'k'; ++c) words += (words.empty() ? "" : " ") + std::string(9, c);
  // Wrapped lines: 1 "skip", 2 "abc   ", 3 "  indented", 4 empty, 5 and 6 the two halves of words,
  // 7 "skip". The range 2..6 therefore leaves out both "skip" lines.
  const app::TextBuffer text = Buffer({"skip", "abc   ", "  indented", "", words, "skip"});
  // Wrapped lines 2..6; the blank at the break stays on the first part.
  const std::string expected = "abc\r\n  indented\r\n\r\n" + words.substr(0, 80) + "\r\n" + words.substr(80) + "\r\n";
  // Capacities of 1, 2 and 7 split CRLF pairs and lines across chunks, 80 is exactly one wrapped
  // line without its CRLF, and 8192 takes everything in one call.
  for (std::size_t capacity : {1u, 2u, 7u, 80u, 8192u}) {
    // A fresh reader for each capacity, because reading consumes the reader's position.
    SignedTextReader reader(text, 2, 6);
    // ByteCount must already equal the total before any chunk is read.
    EXPECT_EQ(reader.ByteCount(), expected.size());
    EXPECT_EQ(ReadAll(reader, capacity), expected) << capacity;
  }
}

TEST(SignedTextReader, FillsEveryPieceButTheLastAndSplitsLinesBetweenThem) {
  std::vector<std::string> lines;
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    lines.push_back("line " + std::to_string(i) + ":" + std::string(static_cast<std::size_t>(i % 70), 'x'));
    expected += lines.back() + "\r\n";
  }
  const app::TextBuffer text = Buffer(lines);
  SignedTextReader reader(text, 1, 400);
  std::vector<std::size_t> sizes;
  EXPECT_TRUE(ReadAll(reader, 8192, &sizes) == expected);
  ASSERT_GE(sizes.size(), 2u);
  // Every chunk but the last is full, so lines must be split wherever a chunk boundary falls.
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 8192u);
  EXPECT_EQ(reader.ByteCount(), expected.size());
}

TEST(SignedTextReader, HashesAWrappedLineLongerThan253CharactersWhole) {
  // A run of tabs is a break run kept on its line: 40 tabs expand to a 320-character line.
  const app::TextBuffer text = Buffer({"x" + std::string(40, '\t') + "y"});
  ASSERT_EQ(text.WrappedLineCount(), 2u);
  SignedTextReader reader(text, 1, 2);
  // 320 + 2 + 1 + 2 = 325 bytes, with the 320-character line spread over four 100-byte chunks.
  const std::string expected = "x" + std::string(319, ' ') + "\r\ny\r\n";
  EXPECT_EQ(reader.ByteCount(), expected.size());
  EXPECT_EQ(ReadAll(reader, 100), expected);
}

TEST(SignedTextReader, NoLinesGiveNoBytes) {
  const app::TextBuffer text = Buffer({kMsg, kSig});
  // A first line after the last, as when the signature header directly follows the message header,
  // gives a range with no lines in it.
  SignedTextReader reader(text, 2, 1);
  EXPECT_EQ(reader.ByteCount(), 0u);
  EXPECT_EQ(ReadAll(reader, 8192), "");
}

}  // namespace
}  // namespace tamrel::sign
