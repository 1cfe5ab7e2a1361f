// SPDX-License-Identifier: GPL-3.0-or-later
// The keys commands over the Keys page logic, with its messages.
#include "cli/KeysCommand.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "keys/KeyRingFile.h"
#include "keys/KeyRingFlow.h"

namespace tamrel::cli {

namespace {

std::string DateText(const keys::TPubKeyRecord& record) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(record.ExpYear()),
                static_cast<unsigned>(record.ExpMonth()), static_cast<unsigned>(record.ExpDay()));
  return text;
}

void PrintList(const keys::KeyRingFlow& page, bool json) {
  const auto records = keys::ReadKeyRing(page.keyRingPath);
  const keys::CivilDate today = keys::Today();
  if (json) {
    nlohmann::json out;
    out["keyRing"] = page.keyRingFileName;
    out["label"] = page.keyRingLabel;
    nlohmann::json list = nlohmann::json::array();
    if (records) {
      for (std::size_t i = 0; i < records->size(); ++i) {
        const keys::TPubKeyRecord& r = (*records)[i];
        nlohmann::json k;
        k["keyId"] = keys::KeyIdString(r);
        k["userName"] = r.UserName();
        k["bits"] = 512 * (r.KeySize() + 1);
        k["expiration"] = DateText(r);
        k["expired"] = keys::IsExpired(r, today);
        k["default"] = page.defaultIndex && *page.defaultIndex == i;
        k["line"] = i < page.lines.size() ? page.lines[i] : std::string();
        list.push_back(k);
      }
    }
    out["keys"] = list;
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return;
  }
  std::cout << page.keyRingLabel << '\n';
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const bool expired = records && i < records->size() && keys::IsExpired((*records)[i], today);
    std::cout << page.lines[i] << (expired ? "  (expired)" : "") << '\n';
  }
}

// Selects the listed keys; false (message shown) for a key ID not in the ring.
bool SelectKeys(keys::KeyRingFlow& page, TerminalInteraction& ui, const std::vector<std::string>& ids) {
  page.selected.assign(page.lines.size(), false);
  for (const std::string& id : ids) {
    bool found = false;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      if (SameKeyId(page.lines[i].substr(0, page.lines[i].find(' ')), id)) {
        page.selected[i] = true;
        found = true;
      }
    }
    if (!found) {
      ui.Fail(kExitBadInput, "Key " + id + " is not in " + page.keyRingFileName + ".");
      return false;
    }
  }
  page.SelectionChanged();
  return true;
}

// Key blocks are read as the editor reads a text file, so both find the same lines.
bool ReadInput(const std::string& input, app::TextBuffer& editor) {
  return editor.LoadFromFile(input == "-" ? "/dev/stdin" : input).Ok();
}

}  // namespace

int RunKeys(const CommonOptions& options, const KeysOptions& k) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys);
  app::TextBuffer editor;
  keys::KeyRingFlow page(settings, ui, editor);
  std::error_code ec;
  ui.chosenFiles = {std::filesystem::absolute(k.ring, ec).string()};

  if (k.action == KeysAction::Create) {
    if (std::filesystem::exists(ui.chosenFiles.front(), ec)) {
      ui.Fail(kExitBadInput, k.ring + " already exists.");
      return ui.ExitStatus();
    }
    page.NewKeyRing();
    if (page.keyRingPath.empty()) return std::max(ui.ExitStatus(), kExitBadInput);
    std::cout << page.keyRingLabel << '\n';
    return ui.ExitStatus();
  }

  page.OpenKeyRing();
  if (page.keyRingPath.empty()) return std::max(ui.ExitStatus(), kExitBadInput);

  switch (k.action) {
    case KeysAction::List:
      PrintList(page, k.json);
      break;
    case KeysAction::Import: {
      if (!ReadInput(k.input, editor)) {
        ui.Fail(kExitBadInput, "Error opening " + k.input);
        break;
      }
      page.ImportKeys();
      break;
    }
    case KeysAction::Export: {
      if (!SelectKeys(page, ui, k.keyIds)) break;
      ui.resultsToStderr = k.output.empty();
      page.ExportKeys();
      const std::string blocks = editor.Text("\n") + (editor.Text("\n").empty() ? "" : "\n");
      if (k.output.empty()) {
        std::cout << blocks;
      } else {
        std::ofstream out(k.output, std::ios::binary | std::ios::trunc);
        out << blocks;
        if (!out.flush()) ui.Fail(kExitBadInput, "Error creating " + k.output);
      }
      break;
    }
    case KeysAction::Delete:
      if (!SelectKeys(page, ui, k.keyIds)) break;
      page.DeleteSelectedKeys();
      std::cout << page.keyRingLabel << '\n';
      break;
    case KeysAction::Create:
      break;
  }
  std::cout.flush();
  return ui.ExitStatus();
}

}  // namespace tamrel::cli
