// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialog tests share: a fake of the flows' side of the dialogs (messages and file
// dialogs) and small helpers for key rings and widget texts.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/Interaction.h"
#include "forge/KeyForge.h"

namespace tamrel::gui::dialogtest {

// The flows' side of the dialogs: records messages and answers file dialogs from a queue.
class FakeInteraction : public app::Interaction {
 public:
  ~FakeInteraction() override { EXPECT_TRUE(files.empty()) << "file dialog answers left over"; }

  app::Button Message(const app::MessageRequest& request) override {
    messages.push_back(request.text);
    return request.buttons.front();
  }
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override {
    fileTitles.push_back(request.title);
    if (files.empty()) {
      ADD_FAILURE() << "unexpected file dialog " << request.title;
      return {};
    }
    app::FileDialogReply reply = files.front();
    files.pop_front();
    return reply;
  }
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string&, const std::string&) override {
    ADD_FAILURE() << "unexpected progress window";
    return nullptr;
  }
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string&) override {
    ADD_FAILURE() << "unexpected progress window";
    return nullptr;
  }
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  bool SetClipboardText(const std::string&) override { return false; }

  std::vector<std::string> messages;
  std::vector<std::string> fileTitles;
  std::deque<app::FileDialogReply> files;
};

// A key ring of 512-bit synthetic keys "Key <id>", key ID strings "-0000000<id>".
inline std::string Ring(const test::TempDir& dir, const std::string& name, const std::vector<std::uint32_t>& ids) {
  std::vector<keys::TPubKeyRecord> records;
  for (const std::uint32_t id : ids) records.push_back(forge::SyntheticRecord("Key " + std::to_string(id), 0, id));
  forge::WriteKeyRingFile(dir / name, records);
  return (dir / name).string();
}

inline std::string Text(const QString& text) { return text.toStdString(); }

inline QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

}  // namespace tamrel::gui::dialogtest
