// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole records of the open container's stream.
#include "container/RecordReading.h"

#include <algorithm>
#include <array>

#include "crypto/ByteOrder.h"

namespace tamrel::container {

bool ReadExactly(Container& c, app::Interaction& ui, std::uint8_t* out, std::size_t count) {
  const std::size_t got = c.reader.ReadBytes(out, count);
  if (c.reader.Aborted()) {
    if (c.reader.Failure()) ui.ShowError(c.reader.Failure()->message);
    return false;
  }
  if (got < count) {
    ui.ShowError(ContainerReader::kUnexpectedEnd);
    c.abortFlag = true;
    return false;
  }
  return true;
}

bool ReadLocalHeaderRecord(Container& c, app::Interaction& ui, LocalHeader& header) {
  std::array<std::uint8_t, 8> iv{};
  if (c.header.headersEncrypted && !ReadExactly(c, ui, iv.data(), iv.size())) return false;
  std::array<std::uint8_t, 2> lengthBytes{};
  if (!ReadExactly(c, ui, lengthBytes.data(), lengthBytes.size())) return false;
  const std::size_t length = crypto::Load16Le(lengthBytes.data());
  header = LocalHeader{};
  if (length > kMaxLocalHeader) {
    c.reader.StartSection();
    return true;
  }
  std::array<std::uint8_t, kMaxLocalHeader> bytes{};
  if (!ReadExactly(c, ui, bytes.data(), length)) return false;
  if (c.header.headersEncrypted) {
    c.cipher.StartRun(iv.data());
    c.cipher.Decrypt(bytes.data(), length);
  }
  header = ParseLocalHeader(bytes.data(), length);
  c.reader.StartSection();
  return true;
}

std::uint64_t FirstEntryAfterData(const ContainerReader& reader, const LocalHeader& header) {
  // Block padding is left out: a writer's rounding must not make a sound container look damaged.
  const std::uint64_t data = 8 + static_cast<std::uint64_t>(std::max<std::int32_t>(header.storedSize, 0));
  if (reader.Form() == ReaderForm::Binary) return reader.Position().value + data;
  // Armor counts lines from the "Begin TMRX" line; the data starts on the next line to read.
  return reader.LineCounter() - reader.BeginLine() + (data + 47) / 48;
}

}  // namespace tamrel::container
