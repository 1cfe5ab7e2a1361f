// SPDX-License-Identifier: GPL-3.0-or-later
// PendingFile: a file written in a directory that gets its name only once it is complete. It is
// created unnamed (O_TMPFILE) where the file system allows it, so a killed program leaves
// nothing behind; elsewhere under a hidden temporary name ".t3decrypt-XXXXXX.part" in the same
// directory. Giving it its name either replaces an existing entry or refuses to, at the moment
// of the rename, so a file that appeared meanwhile is never lost unasked.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "app/Error.h"

namespace tamrel::app {

class PendingFile {
 public:
  enum class Naming {
    UnnamedWherePossible,
    Temporary,  // what file systems without unnamed files get
  };

  // Creates the file in the open directory dirFd (which must outlive it) with this mode.
  // Error: code Io with the system's reason.
  static Result<std::unique_ptr<PendingFile>> Create(int dirFd, mode_t mode,
                                                     Naming naming = Naming::UnnamedWherePossible);

  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int Descriptor() const { return m_fd; }
  // Whether it has no name at all until Publish (otherwise it has a temporary one).
  bool Unnamed() const { return m_temporary.empty(); }
  const std::string& TemporaryName() const { return m_temporary; }

  // Gives the complete file (flushed by the caller) its name and closes it. replace: an entry
  // of that name is replaced; otherwise an existing entry is kept and the error has
  // systemError EEXIST, the file staying pending so that the caller may ask and try again.
  Status Publish(const std::string& name, bool replace);
  // Closes and removes it; nothing of it remains. Called by the destructor if needed.
  void Discard() noexcept;

 private:
  PendingFile(int dirFd, int fd, std::string temporary) : m_dirFd(dirFd), m_fd(fd), m_temporary(std::move(temporary)) {}
  // Links the unnamed file as `name`; fails with EEXIST when that name exists.
  int LinkAs(const std::string& name) const;
  // The first entry of a fresh hidden name given to the file: for a replacing rename.
  Result<std::string> LinkUnderTemporaryName() const;
  void Close() noexcept;

  int m_dirFd;
  int m_fd;
  std::string m_temporary;  // empty while unnamed
};

// A fresh hidden name ".t3decrypt-XXXXXX.part": short whatever the target's name, and
// recognisable as ours.
std::string TemporaryFileName();

}  // namespace tamrel::app
