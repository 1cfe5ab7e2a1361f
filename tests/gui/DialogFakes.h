// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialog tests share: small helpers for key rings and widget texts. The flows' side of
// the dialogs is the strict scripted user.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "app/Interaction.h"
#include "forge/KeyForge.h"

namespace tamrel::gui::dialogtest {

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
