// SPDX-License-Identifier: GPL-3.0-or-later
// The local socket behind the single running copy.
#include "gui/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <cstdlib>

namespace tamrel::gui {

namespace {
// One request a line: "raise", or "open " and the path's bytes in hexadecimal (a file name may
// hold any byte but the line's end).
constexpr char kRaise[] = "raise";
constexpr char kOpen[] = "open ";
constexpr int kTimeoutMs = 1000;
constexpr qsizetype kMaxRequest = qsizetype{64} * 1024;  // a path, written out twice, fits many times over
}  // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key)) {
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

namespace {

// A directory only this user can write to, so no one else can squat on the socket or lock:
// the runtime directory, else our own 0700 directory under the temporary directory, else the
// settings file's directory.
QString PrivateDirectory(const std::filesystem::path& settingsFile) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && *runtime && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QString::fromLocal8Bit(runtime);
  const QByteArray own = QDir::temp().filePath(QStringLiteral("t3decrypt-%1").arg(getuid())).toLocal8Bit();
  ::mkdir(own.constData(), 0700);
  struct stat info {};
  if (::lstat(own.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
      (info.st_mode & 077) == 0)
    return QString::fromLocal8Bit(own);
  return QString::fromStdString(std::filesystem::absolute(settingsFile).parent_path().string());
}

}  // namespace

QString SingleInstance::KeyFor(const std::filesystem::path& settingsFile) {
  const QByteArray path =
      QByteArray::fromStdString(std::filesystem::absolute(settingsFile).lexically_normal().string());
  const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16);
  return QDir(PrivateDirectory(settingsFile))
      .filePath(QStringLiteral("t3decrypt-%1-%2").arg(getuid()).arg(QString::fromLatin1(digest)));
}

bool SingleInstance::Claim(const std::optional<std::filesystem::path>& file) {
  // The lock decides who runs (a lock left by a copy that died counts as free); the socket
  // only carries the request to come to the front.
  m_lock = std::make_unique<QLockFile>(m_key + QStringLiteral(".lock"));
  m_lock->setStaleLockTime(0);
  if (m_lock->tryLock(0)) {
    QLocalServer::removeServer(m_key);  // left behind by a copy that died
    m_server.listen(m_key);
    return true;
  }
  m_lock.reset();
  // The running copy may still be starting: give its socket a moment to appear.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (socket.waitForConnected(kTimeoutMs)) {
      const std::string bytes = file ? file->string() : std::string();
      socket.write(file ? kOpen + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex() + '\n'
                        : QByteArray(kRaise) + '\n');
      socket.waitForBytesWritten(kTimeoutMs);
      socket.disconnectFromServer();
      return false;
    }
    QThread::msleep(100);
  }
  return false;
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
      // Only this user can connect; still, a request is a line of bounded length.
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequest);
        if (!line.endsWith('\n')) return socket->abort();
        Take(line.trimmed());
      }
      if (socket->bytesAvailable() >= kMaxRequest) socket->abort();
    });
  }
}

void SingleInstance::Take(const QByteArray& request) {
  if (request == kRaise) {
    emit Activated();
  } else if (request.startsWith(kOpen)) {
    const QByteArray path = QByteArray::fromHex(request.mid(static_cast<qsizetype>(sizeof kOpen) - 1));
    if (!path.isEmpty() && !path.contains('\0')) {
      emit Activated();
      emit OpenRequested(path);
    }
  }
}

}  // namespace tamrel::gui
