// SPDX-License-Identifier: GPL-3.0-or-later
// mount CONTAINER MOUNTPOINT: the container is opened and unlocked as decrypt does it, then its
// files are served read-only through FUSE from an EntryCache until the file system is
// unmounted (fusermount3 -u) or the tool gets SIGINT, SIGTERM or SIGHUP.
#define FUSE_USE_VERSION 31
#include "cli/MountCommand.h"

#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "app/PrintableText.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "container/EntryCache.h"
#include "container/SessionKeyRecovery.h"

namespace tamrel::cli {

namespace {

// What the file system callbacks serve; FUSE hands it back as its private data.
struct Served {
  container::EntryCache& files;
  uid_t owner = 0;
  gid_t group = 0;
  std::time_t opened = 0;          // the date of the directory, and of files with no real date
  std::set<std::size_t> reported;  // files whose failure has been said on standard error
};

Served& Current() { return *static_cast<Served*>(fuse_get_context()->private_data); }

// "/NAME" -> the file's index.
std::optional<std::size_t> FileAt(const char* path) {
  if (path[0] != '/' || path[1] == '\0') return std::nullopt;
  return Current().files.Find(path + 1);
}

void* OnInit(fuse_conn_info* /*connection*/, fuse_config* config) {
  // The data never changes while mounted: the kernel may keep what it read.
  config->kernel_cache = 1;
  config->entry_timeout = 3600;
  config->attr_timeout = 3600;
  return fuse_get_context()->private_data;
}

int OnGetAttr(const char* path, struct stat* st, fuse_file_info* /*info*/) {
  Served& served = Current();
  std::memset(st, 0, sizeof *st);
  st->st_uid = served.owner;
  st->st_gid = served.group;
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    st->st_mtime = st->st_ctime = st->st_atime = served.opened;
    return 0;
  }
  const std::optional<std::size_t> index = FileAt(path);
  if (!index) return -ENOENT;
  const container::EntryCache::File& file = served.files.Files()[*index];
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(file.size);
  st->st_blocks = static_cast<blkcnt_t>((file.size + 511) / 512);
  st->st_mtime = st->st_ctime = st->st_atime = file.modified.value_or(served.opened);
  return 0;
}

int OnReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*info*/,
              fuse_readdir_flags /*flags*/) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const container::EntryCache::File& file : Current().files.Files())
    if (fill(buffer, file.name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  return 0;
}

int OnOpen(const char* path, fuse_file_info* info) {
  const std::optional<std::size_t> index = FileAt(path);
  if (!index) return -ENOENT;
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  info->fh = *index;
  return 0;
}

int OnRead(const char* /*path*/, char* buffer, std::size_t size, off_t offset, fuse_file_info* info) {
  if (offset < 0) return -EINVAL;
  Served& served = Current();
  const std::size_t index = static_cast<std::size_t>(info->fh);
  const app::Result<std::size_t> got =
      served.files.Read(index, static_cast<std::uint64_t>(offset), reinterpret_cast<std::uint8_t*>(buffer), size);
  if (got) return static_cast<int>(*got);
  // Said once per file: a tool that retries does not flood the log.
  if (served.reported.insert(index).second) std::fprintf(stderr, "t3decrypt-cli: %s\n", got.error().message.c_str());
  return -EIO;
}

struct MountOptions {
  std::string container;
  std::string mountPoint;
  bool foreground = false;
  bool debug = false;
};

int RunMount(const CommonOptions& options, const MountOptions& mount) {
  std::error_code ec;
  // The daemon works from "/": every path it keeps is absolute.
  const std::filesystem::path mountPoint = std::filesystem::absolute(mount.mountPoint, ec);
  if (ec || !std::filesystem::is_directory(mountPoint, ec)) {
    std::fprintf(stderr, "t3decrypt-cli: %s is not a directory\n", Quoted(mount.mountPoint).c_str());
    return kExitBadInput;
  }
  const std::string containerPath =
      mount.container == kStandardStream ? mount.container : std::filesystem::absolute(mount.container, ec).string();

  ContainerSession session(options);
  StatusTally tally;
  if (app::Status opened = session.Open(containerPath, true); !opened) {
    tally.Add(opened.error());
    return tally.Status();
  }
  container::Container& c = *session.page.Open();
  if (c.listingStop && c.listingStop->code == app::ErrorCode::Corrupt) {
    TellIncompleteListing(session);
    tally.Add(*c.listingStop);
    return tally.Status();
  }
  if (!c.sessionKeyReady) {
    app::Status unlocked = container::RecoverSessionKey(c, session.page.KeyRequest(), session.ui, session.ui);
    if (unlocked && session.page.ListingWaits()) unlocked = session.page.ListAfterKey();
    if (!unlocked) {
      tally.Add(session.ui.Report().Failure());
      tally.Add(unlocked.error());
      return tally.Status();
    }
  }
  TellIncompleteListing(session);

  container::EntryCache files(c);
  for (const std::string& refused : files.Refused())
    std::fprintf(stderr, "t3decrypt-cli: left out %s\n", refused.c_str());

  Served served{files, ::getuid(), ::getgid(), std::time(nullptr), {}};
  fuse_operations operations{};
  operations.init = OnInit;
  operations.getattr = OnGetAttr;
  operations.readdir = OnReadDir;
  operations.open = OnOpen;
  operations.read = OnRead;

  std::string fsName = "fsname=t3decrypt:" + app::EscapeControls(c.displayName);
  for (char& ch : fsName)
    if (ch == ',') ch = '_';  // the mount option list is comma-separated
  std::vector<std::string> words = {"t3decrypt-cli", "-o", "ro,default_permissions,subtype=t3decrypt," + fsName};
  if (mount.debug) words.emplace_back("-d");
  std::vector<char*> argv;
  argv.reserve(words.size());
  for (std::string& w : words) argv.push_back(w.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());

  fuse* fs = fuse_new(&args, &operations, sizeof operations, &served);
  if (fs == nullptr) {
    std::fprintf(stderr, "t3decrypt-cli: cannot start the file system\n");
    return kExitBadInput;
  }
  if (fuse_mount(fs, mountPoint.c_str()) != 0) {
    std::fprintf(stderr, "t3decrypt-cli: cannot mount on %s\n", Quoted(mount.mountPoint).c_str());
    fuse_destroy(fs);
    return kExitBadInput;
  }
  // The stop signals now unmount: FUSE installs its handlers only over the default ones.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
  fuse_session* fuseSession = fuse_get_session(fs);
  const bool handled = fuse_set_signal_handlers(fuseSession) == 0;
  if (!mount.foreground) {
    std::fprintf(stderr, "t3decrypt-cli: %s mounted on %s\n", Quoted(c.displayName).c_str(),
                 Quoted(mountPoint.string()).c_str());
    if (fuse_daemonize(0) != 0) {
      fuse_unmount(fs);
      fuse_destroy(fs);
      return kExitBadInput;
    }
  }
  const int looped = fuse_loop(fs);
  if (handled) fuse_remove_signal_handlers(fuseSession);
  fuse_unmount(fs);
  fuse_destroy(fs);
  // A stop signal is how a mount is meant to end (the loop returns its number); a negative
  // value is a failure of the connection to the kernel.
  if (looped < 0) {
    std::fprintf(stderr, "t3decrypt-cli: the file system on %s failed: %s\n", Quoted(mountPoint.string()).c_str(),
                 std::strerror(-looped));
    return kExitBadInput;
  }
  return kExitOk;
}

class MountCommand final : public Command {
 public:
  void Declare(CLI::App& app, CommonOptions& common) override {
    m_command = app.add_subcommand("mount", "Mount a container's files read-only (FUSE)");
    m_command->add_option("CONTAINER", m_options.container, kContainerHelp)->type_name("")->required();
    m_command->add_option("MOUNTPOINT", m_options.mountPoint, "Empty directory to mount on")->type_name("")->required();
    m_command->add_flag("-f,--foreground", m_options.foreground, "Stay in the foreground until unmounted");
    m_command->add_flag("--fuse-debug", m_options.debug, "Let FUSE trace every request on standard error");
    AddPasswordOptions(*m_command, common.passwords);
    AddKeyOptions(*m_command, common.keys);
  }

  bool Chosen() const override { return m_command->parsed(); }

  void StandardInputUses(std::vector<std::string>& uses) const override {
    if (m_options.container == kStandardStream) uses.emplace_back("the container");
  }

  int Run(const CommonOptions& common) override { return RunMount(common, m_options); }

 private:
  MountOptions m_options;
  CLI::App* m_command = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeMountCommand() { return std::make_unique<MountCommand>(); }

}  // namespace tamrel::cli
