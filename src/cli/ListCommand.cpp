// SPDX-License-Identifier: GPL-3.0-or-later
// The list command: labels and file lines, or the same facts as JSON.
#include "cli/ListCommand.h"

#include <CLI/CLI.hpp>

#include "app/PrintableText.h"
#include "cli/JsonReport.h"
#include "cli/StandardOutput.h"

namespace tamrel::cli {

namespace {

int RunList(const CommonOptions& options, const std::string& container, bool json) {
  ContainerSession session(options);
  // In JSON mode, messages go to standard error so that standard output holds only the document.
  session.ui.messagesToStderr = json;
  const app::Status opened = session.Open(container, false);
  const container::DecryptFlow& page = session.page;
  // This is null when opening failed; every later use of c checks it first.
  const container::Container* c = page.Open();

  std::optional<app::Error> error;
  // A failure recorded by the terminal report takes precedence over the status Open returned.
  if (!opened)
    error = session.ui.Failure().value_or(opened.error());
  else if (c->listingStop)
    error = c->listingStop;  // the files listed so far are shown
  const int status = error ? ExitStatusFor(error->code) : kExitOk;

  if (json) {
    json::Json out = json::Document("list", status, error);
    out["container"] = c ? json::Container(*c) : json::Json(nullptr);
    json::Json files = json::Json::array();
    if (c)
      for (std::size_t i = 0; i < c->files.size(); ++i) files.push_back(json::ListedFile(c->files[i], i + 1));
    out["files"] = files;
    json::Print(out);
    return status;
  }
  if (c) {
    // Names come from the container: no control character of theirs reaches the terminal.
    std::string text = app::EscapeControls(page.containerLabel) + '\n';
    // The four labels follow the container label in this fixed order, each on its own line.
    for (const std::string* label : {&page.cipherLabel, &page.encodingLabel, &page.keyFormLabel, &page.signatureLabel})
      text += app::EscapeControls(*label) + '\n';
    for (const std::string& line : page.lines) text += app::EscapeControls(line) + '\n';
    WriteOut(text);
    TellIncompleteListing(session);
  }
  return status;
}

class ListCommand final : public Command {
 public:
  void Declare(CLI::App& app, CommonOptions& common) override {
    m_command = app.add_subcommand("list", "List the files of a container");
    m_command->add_option("CONTAINER", m_container, kContainerHelp)->type_name("")->required();
    m_command->add_flag("--json", m_json, "Print the facts as JSON");
    AddPasswordOptions(*m_command, common.passwords);
    AddKeyOptions(*m_command, common.keys);
  }
  bool Chosen() const override { return m_command->parsed(); }
  void StandardInputUses(std::vector<std::string>& uses) const override {
    // The container counts as a use of standard input only when it is given as the standard stream
    // name.
    if (m_container == kStandardStream) uses.emplace_back("the container");
  }
  int Run(const CommonOptions& common) override { return RunList(common, m_container, m_json); }

 private:
  CLI::App* m_command = nullptr;
  std::string m_container;
  bool m_json = false;
};

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace tamrel::cli
