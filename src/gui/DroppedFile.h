// SPDX-License-Identifier: GPL-3.0-or-later
// What a drag and drop carries for the windows that take files: one local file, or nothing.
#pragma once

#include <QMimeData>
#include <QString>
#include <QUrl>

namespace tamrel::gui {

// The one local file a drop carries, or an empty string.
inline QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace tamrel::gui
