// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user and settings file: the first start listens on a local socket,
// a later start asks it to come to the front (and to open the later start's file) and ends.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

namespace tamrel::gui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString key, QObject* parent = nullptr);

  // True when no other copy runs: this one then answers later starts. False when another
  // copy runs; it has been asked to come to the front and to open `file`, when given.
  bool Claim(const std::optional<std::filesystem::path>& file = std::nullopt);

  // The socket path for a settings file, in the user's runtime directory: a copy with its
  // own settings file (tests, scripts) runs on its own.
  static QString KeyFor(const std::filesystem::path& settingsFile);

 signals:
  // A later start asked this copy to come to the front.
  void Activated();
  // A later start was given this file (a full path, in the file system's bytes).
  void OpenRequested(const QByteArray& path);

 private:
  void Accept();
  void Take(const QByteArray& request);

  QString m_key;
  std::unique_ptr<QLockFile> m_lock;  // held by the running copy for its whole life
  QLocalServer m_server;
};

}  // namespace tamrel::gui
