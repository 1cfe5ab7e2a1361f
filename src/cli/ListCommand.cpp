// SPDX-License-Identifier: GPL-3.0-or-later
// The list command: labels and file lines, or the same facts as JSON.
#include "cli/ListCommand.h"

#include "app/DosDate.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

namespace tamrel::cli {

namespace {

// ISO 8601 from an MS-DOS packed date and time; empty when it is no real date.
std::string IsoDate(std::uint32_t dosDate) {
  const std::optional<app::DosDateTime> t = app::DecodeDosDate(dosDate);
  if (!t) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute,
                t->second);
  return text;
}

std::string Hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

nlohmann::json Facts(const container::DecryptFlow& page) {
  const container::Container& c = *page.Open();
  nlohmann::json out;
  out["container"] = c.displayName;
  out["label"] = page.containerLabel;
  out["formatCode"] = c.format.code;
  out["cipher"] = c.format.cipherName;
  out["form"] = c.format.form == container::HeaderForm::PublicKey ? "public key" : "private key";
  out["armor"] = page.encodingLabel.starts_with("ASCII");
  out["split"] = c.split;
  out["headersEncrypted"] = c.header.headersEncrypted;
  if (c.format.form == container::HeaderForm::PrivateKey) {
    out["caseSensitive"] = c.header.caseSensitive;
  } else {
    nlohmann::json recipients = nlohmann::json::array();
    for (const container::KeyEntry& e : c.recipients) recipients.push_back(e.KeyIdString());
    nlohmann::json trustees = nlohmann::json::array();
    for (const container::KeyEntry& e : c.trustees) trustees.push_back(e.KeyIdString());
    out["recipients"] = recipients;
    out["trustees"] = trustees;
    out["threshold"] = c.header.threshold;
  }
  out["signer"] = c.signature ? nlohmann::json(c.signature->KeyIdString()) : nlohmann::json(nullptr);
  nlohmann::json files = nlohmann::json::array();
  for (const container::FileRow& row : c.files) {
    const container::LocalHeader& h = row.header;
    const std::int64_t size = h.fileSize;
    nlohmann::json f;
    f["name"] = h.Name();
    f["shortName"] = h.shortName;
    f["size"] = size;
    f["storedSize"] = h.storedSize;
    f["percentage"] = size == 0 ? 0 : (size - h.storedSize) * 100 / size;
    const std::string date = IsoDate(h.fileDate);
    f["date"] = date.empty() ? nlohmann::json(nullptr) : nlohmann::json(date);
    f["crc32"] = Hex32(h.crc);
    f["method"] = h.method == 0 ? "stored" : h.method == 1 ? "lzss" : "unknown";
    f["line"] = row.displayLine;
    files.push_back(f);
  }
  out["files"] = files;
  return out;
}

}  // namespace

int RunList(const CommonOptions& options, const std::string& container, bool json) {
  ContainerSession session(options);
  if (!session.Open(container, false)) return session.FailureStatus();
  const container::DecryptFlow& page = session.page;
  if (json) {
    std::cout << Facts(page).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    std::cout << page.containerLabel << '\n';
    for (const std::string* label : {&page.cipherLabel, &page.encodingLabel, &page.keyFormLabel, &page.signatureLabel})
      std::cout << *label << '\n';
    for (const std::string& line : page.lines) std::cout << line << '\n';
  }
  std::cout.flush();
  return session.ui.ExitStatus();
}

}  // namespace tamrel::cli
