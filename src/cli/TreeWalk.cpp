// SPDX-License-Identifier: GPL-3.0-or-later
// Walking directories with the POSIX calls: names sorted per directory, device and inode to
// keep from entering a directory twice, no link followed unless asked.
#include "cli/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace tamrel::cli {

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

// A directory entry: its name, and whether the directory says it is a regular file (which
// spares a status call for most entries of a tree).
struct Name {
  std::string name;
  bool regular = false;
  friend bool operator<(const Name& a, const Name& b) { return a.name < b.name; }
};

struct Frame {
  std::string path;
  int depth = 0;
  DirectoryId id;
  std::vector<Name> names;  // sorted
  std::size_t next = 0;
};

std::string Joined(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The names in a directory, sorted bytewise so the order does not depend on the file system.
// errno when it cannot be read.
int ReadNames(const std::string& path, bool followed, std::vector<Name>& names) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (followed ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back({std::move(name), entry->d_type == DT_REG});
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return error;
}

class Walker {
 public:
  Walker(const WalkOptions& options, const std::function<bool(WalkEvent)>& visit)
      : m_options(options), m_visit(visit) {}

  bool Path(const std::string& path) {
    // A path named on the command line is followed when it is a link, as find -H does.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Unreadable(path, errno, "cannot examine");
    m_rootDevice = st.st_dev;
    return Entry(path, st, 0, true) && Descend();
  }

  WalkCounts counts;

 private:
  bool Unreadable(const std::string& path, int error, const char* what) {
    return m_visit({WalkEvent::Kind::Unreadable, path, error, what});
  }

  // An entry at this depth whose status is known.
  bool Entry(const std::string& path, const struct stat& st, int depth, bool followed) {
    if (S_ISREG(st.st_mode)) {
      ++counts.files;
      return m_visit({WalkEvent::Kind::File, path, 0, {}, followed});
    }
    if (!S_ISDIR(st.st_mode)) return true;  // devices, pipes, sockets hold no container
    if (m_options.oneFileSystem && st.st_dev != m_rootDevice) return true;
    if (m_options.maxDepth >= 0 && depth >= m_options.maxDepth) return true;
    const DirectoryId id{st.st_dev, st.st_ino};
    for (const Frame& frame : m_stack)
      if (frame.id == id) return m_visit({WalkEvent::Kind::LinkLoop, path, ELOOP, "symbolic link loop"});
    if (!m_seen.insert(id).second) return true;  // reached again by another link: walked once
    Frame frame;
    frame.path = path;
    frame.depth = depth;
    frame.id = id;
    ++counts.directories;
    if (const int error = ReadNames(path, followed, frame.names); error != 0) {
      if (!Unreadable(path, error, "cannot read directory")) return false;
      if (frame.names.empty()) return true;  // what was read before the failure is still walked
    }
    m_stack.push_back(std::move(frame));  // walked by Descend, without recursion
    return true;
  }

  // Walks the directories on the stack, depth first, until none is left.
  bool Descend() {
    while (!m_stack.empty()) {
      Frame& top = m_stack.back();
      if (top.next == top.names.size()) {
        m_stack.pop_back();
        continue;
      }
      const Name& name = top.names[top.next++];
      const std::string path = Joined(top.path, name.name);
      const int depth = top.depth + 1;
      if (name.regular) {
        ++counts.files;
        if (!m_visit({WalkEvent::Kind::File, path, 0, {}})) return false;
        continue;
      }
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) {
        if (!Unreadable(path, errno, "cannot examine")) return false;
        continue;
      }
      bool followed = false;
      if (S_ISLNK(st.st_mode)) {
        if (!m_options.followSymlinks) continue;
        if (::stat(path.c_str(), &st) != 0) {
          if (!Unreadable(path, errno, "cannot follow the link")) return false;
          continue;
        }
        followed = true;
      }
      if (!Entry(path, st, depth, followed)) return false;
    }
    return true;
  }

  const WalkOptions& m_options;
  const std::function<bool(WalkEvent)>& m_visit;
  dev_t m_rootDevice = 0;
  std::vector<Frame> m_stack;
  std::set<DirectoryId> m_seen;
};

}  // namespace

WalkCounts WalkTree(const std::vector<std::string>& paths, const WalkOptions& options,
                    const std::function<bool(WalkEvent)>& visit) {
  Walker walker(options, visit);
  for (const std::string& path : paths)
    if (!walker.Path(path)) break;
  return walker.counts;
}

}  // namespace tamrel::cli
