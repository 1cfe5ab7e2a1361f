// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole records of the open container's stream.
#include "container/RecordReading.h"

#include <algorithm>
#include <array>

#include "crypto/ByteOrder.h"

namespace tamrel::container {

namespace {
app::Error UnexpectedEnd() {
  return app::Error::Make(app::ErrorCode::Truncated, app::MessageId::UnexpectedEnd, ContainerReader::kUnexpectedEnd);
}
}  // namespace

app::Error ReaderError(const Container& c) { return c.reader.Failure().value_or(UnexpectedEnd()); }

app::Error CorruptedLocalHeader() {
  return app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::CorruptedLocalHeader,
                          "File has a corrupted local header");
}

app::Status ReadExactly(Container& c, std::uint8_t* out, std::size_t count) {
  const std::size_t got = c.reader.ReadBytes(out, count);
  if (c.reader.Failed()) return ReaderError(c);
  if (got < count) return UnexpectedEnd();
  return app::Ok();
}

app::Status ReadLocalHeaderRecord(Container& c, LocalHeader& header) {
  std::array<std::uint8_t, 8> iv{};
  if (c.header.headersEncrypted) {
    if (app::Status read = ReadExactly(c, iv.data(), iv.size()); !read) return read;
  }
  std::array<std::uint8_t, 2> lengthBytes{};
  if (app::Status read = ReadExactly(c, lengthBytes.data(), lengthBytes.size()); !read) return read;
  const std::size_t length = crypto::Load16Le(lengthBytes.data());
  header = LocalHeader{};
  if (length > kMaxLocalHeader) {
    c.reader.StartSection();
    return app::Ok();
  }
  std::array<std::uint8_t, kMaxLocalHeader> bytes{};
  if (app::Status read = ReadExactly(c, bytes.data(), length); !read) return read;
  if (c.header.headersEncrypted) {
    c.cipher.StartRun(iv.data());
    c.cipher.Decrypt(bytes.data(), length);
  }
  header = ParseLocalHeader(bytes.data(), length);
  c.reader.StartSection();
  return app::Ok();
}

std::uint64_t FirstEntryAfterData(const ContainerReader& reader, const LocalHeader& header) {
  // Block padding is left out: a writer's rounding must not make a sound container look damaged.
  const std::uint64_t data = 8 + static_cast<std::uint64_t>(std::max<std::int32_t>(header.storedSize, 0));
  if (reader.Form() == ReaderForm::Binary) return reader.Position().value + data;
  // Armor counts lines from the "Begin TMRX" line; the data starts on the next line to read.
  return reader.LineCounter() - reader.BeginLine() + (data + 47) / 48;
}

}  // namespace tamrel::container
