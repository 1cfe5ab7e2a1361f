// SPDX-License-Identifier: GPL-3.0-or-later
// The keys commands over the Keys page logic, with its messages.
#include "cli/KeysCommand.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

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

void PrintList(const keys::KeyRingPage& page, bool json) {
  const auto records = keys::ReadKeyRing(page.KeyRingPath);
  const keys::CivilDate today = keys::Today();
  if (json) {
    nlohmann::json out;
    out["keyRing"] = page.KeyRingFileName;
    out["label"] = page.KeyLabel;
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
        k["default"] = page.DefaultIndex && *page.DefaultIndex == i;
        k["line"] = i < page.Lines.size() ? page.Lines[i] : std::string();
        list.push_back(k);
      }
    }
    out["keys"] = list;
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return;
  }
  std::cout << page.KeyLabel << '\n';
  for (std::size_t i = 0; i < page.Lines.size(); ++i) {
    const bool expired = records && i < records->size() && keys::IsExpired((*records)[i], today);
    std::cout << page.Lines[i] << (expired ? "  (expired)" : "") << '\n';
  }
}

// Selects the listed keys; false (message shown) for a key ID not in the ring.
bool SelectKeys(keys::KeyRingPage& page, TerminalInteraction& ui, const std::vector<std::string>& ids) {
  page.Selected.assign(page.Lines.size(), false);
  for (const std::string& id : ids) {
    bool found = false;
    for (std::size_t i = 0; i < page.Lines.size(); ++i) {
      if (SameKeyId(page.Lines[i].substr(0, page.Lines[i].find(' ')), id)) {
        page.Selected[i] = true;
        found = true;
      }
    }
    if (!found) {
      ui.Fail(kExitBadInput, "Key " + id + " is not in " + page.KeyRingFileName + ".");
      return false;
    }
  }
  page.KeyListBoxClick();
  return true;
}

bool ReadInput(const std::string& input, std::string& text) {
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

int RunKeys(const CommonOptions& options, const KeysOptions& k) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys);
  app::TextBuffer editor;
  keys::KeyRingPage page(settings, ui, editor);
  std::error_code ec;
  ui.chosenFiles = {std::filesystem::absolute(k.ring, ec).string()};

  if (k.action == KeysAction::Create) {
    if (std::filesystem::exists(ui.chosenFiles.front(), ec)) {
      ui.Fail(kExitBadInput, k.ring + " already exists.");
      return ui.ExitStatus();
    }
    page.KeyRingNewBtnClick();
    if (page.KeyRingPath.empty()) return std::max(ui.ExitStatus(), kExitBadInput);
    std::cout << page.KeyLabel << '\n';
    return ui.ExitStatus();
  }

  page.KeyRingOpenBtnClick();
  if (page.KeyRingPath.empty()) return std::max(ui.ExitStatus(), kExitBadInput);

  switch (k.action) {
    case KeysAction::List:
      PrintList(page, k.json);
      break;
    case KeysAction::Import: {
      std::string text;
      if (!ReadInput(k.input, text)) {
        ui.Fail(kExitBadInput, "Error opening " + k.input);
        break;
      }
      editor.SetText(text);
      page.KeyFromEditorBtnClick();
      break;
    }
    case KeysAction::Export: {
      if (!SelectKeys(page, ui, k.keyIds)) break;
      ui.resultsToStderr = k.output.empty();
      page.KeyToEditorBtnClick();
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
      page.KeyDeleteBtnClick();
      std::cout << page.KeyLabel << '\n';
      break;
    case KeysAction::Create:
      break;
  }
  std::cout.flush();
  return ui.ExitStatus();
}

}  // namespace tamrel::cli
