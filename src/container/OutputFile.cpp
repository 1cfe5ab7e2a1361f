// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted files written crash-safely into the destination directory.
#include "container/OutputFile.h"

#include "app/DosDate.h"

#include <sys/stat.h>
#include <utime.h>

#include <cctype>
#include <ctime>

namespace tamrel::container {

std::optional<std::string> BareOutputName(const std::string& storedName) {
  std::string name = storedName;
  const auto separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name = name.substr(2);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

app::Result<std::unique_ptr<OutputFile>> OutputFile::Create(const std::filesystem::path& target) {
  auto file = app::AtomicFile::Create(target);
  if (!file) return file.error();
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(*file)));
}

app::Status OutputFile::Write(const std::uint8_t* data, std::size_t length) { return m_file->Write(data, length); }

app::Status OutputFile::Commit(std::uint32_t dosDate) {
  if (app::Status committed = m_file->Commit(); !committed) return committed;
  std::tm local{};
  const std::optional<app::DosDateTime> t = app::DecodeDosDate(dosDate);
  if (t) {
    local.tm_sec = t->second;
    local.tm_min = t->minute;
    local.tm_hour = t->hour;
    local.tm_mday = t->day;
    local.tm_mon = t->month - 1;
    local.tm_year = t->year - 1900;
    local.tm_isdst = -1;
  }
  const bool plausible = t.has_value();
  const std::time_t when = plausible ? std::mktime(&local) : static_cast<std::time_t>(-1);
  if (when != static_cast<std::time_t>(-1)) {
    const struct utimbuf times { when, when };
    ::utime(m_file->Target().c_str(), &times);  // a date that cannot be set keeps the file's own
  }
  return app::Ok();
}

}  // namespace tamrel::container
