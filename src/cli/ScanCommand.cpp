// SPDX-License-Identifier: GPL-3.0-or-later
// The scan command: the walk on this thread, the files examined on worker threads, the
// findings told in walk order, so any number of threads gives the same output.
#include "cli/ScanCommand.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/Interaction.h"
#include "app/PrintableText.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "cli/OrderedPool.h"
#include "cli/ScanFinding.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "cli/TreeWalk.h"

namespace tamrel::cli {

namespace {

// In flight at once: enough to keep the threads busy while one slow file is examined.
constexpr std::size_t kScanWindow = 256;

struct ScanOptions {
  std::vector<std::string> paths;
  WalkOptions walk;
  // Zero is resolved in RunScan; an explicit --jobs is limited to 1..256.
  unsigned jobs = 0;  // 0: one per processor
  bool json = false;
};

// The counts other than loops change only in the pool's deliver callback, which runs under the
// pool's mutex in walk order. loops is counted on the walk thread.
struct ScanTally {
  std::uint64_t containers = 0;
  std::uint64_t privateKey = 0;
  std::uint64_t publicKey = 0;
  std::uint64_t damaged = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t loops = 0;
  StatusTally status;

  // Every error goes into the status tally. An unreadable entry counts only as unreadable, never
  // as a container. A damaged container counts both as a container and as damaged. Any keyForm
  // other than "public" counts as private key, but an entry with no container record counts as
  // neither.
  void Add(const ScanEntry& entry) {
    if (entry.error) status.Add(entry.status, *entry.error);
    if (entry.unreadable) {
      ++unreadable;
      return;
    }
    ++containers;
    if (entry.error) ++damaged;
    if (entry.container.is_null()) return;
    if (entry.container["keyForm"] == "public") {
      ++publicKey;
    } else {
      ++privateKey;
    }
  }
};

// False when standard output failed.
bool Tell(const ScanOptions& options, const ScanEntry& entry, bool quiet) {
  // With JSON, every entry, unreadable ones too, goes to standard output. In text, an unreadable
  // file is a diagnostic on standard error, left out with -q, and never counts as an output
  // failure.
  if (options.json) return WriteOut(JsonLine(ScanJson(entry)));
  if (!entry.unreadable) return WriteOut(ScanLine(entry) + "\n");
  if (!quiet) std::fprintf(stderr, "%s\n", Diagnostic(ScanLine(entry)).c_str());
  return true;
}

std::string SummaryText(const ScanTally& t, const WalkCounts& walked) {
  std::string text = app::CountText(static_cast<long long>(t.containers), "container") + " found in " +
                     app::CountText(static_cast<long long>(walked.files), "file") + " (" +
                     std::to_string(t.privateKey) + " private key, " + std::to_string(t.publicKey) + " public key), " +
                     std::to_string(t.damaged) + " damaged";
  // Unreadable files and link loops are named only when there are some; the JSON summary always
  // gives every count.
  if (t.unreadable > 0) text += ", " + std::to_string(t.unreadable) + " unreadable";
  if (t.loops > 0) text += ", " + app::CountText(static_cast<long long>(t.loops), "link loop") + " not followed";
  return text + "\n";
}

json::Json SummaryJson(const ScanTally& t, const WalkCounts& walked) {
  json::Json out = json::Document("scan", t.status.Status(), t.status.Deciding());
  json::Json s;
  s["files"] = walked.files;
  s["directories"] = walked.directories;
  s["containers"] = t.containers;
  s["privateKey"] = t.privateKey;
  s["publicKey"] = t.publicKey;
  s["damaged"] = t.damaged;
  s["unreadable"] = t.unreadable;
  s["linkLoops"] = t.loops;
  out["summary"] = s;
  return out;
}

int RunScan(const CommonOptions& common, const ScanOptions& options) {
  const bool quiet = common.output.quiet;
  ScanTally tally;
  unsigned jobs = options.jobs;
  // hardware_concurrency may return 0 when unknown; max keeps at least one thread.
  if (jobs == 0) jobs = std::max(1U, std::thread::hardware_concurrency());
  // A reader that went away (| head) ends the walk too: nothing more could be told.
  std::atomic<bool> outputFailed = false;
  OrderedPool<WalkEvent, std::vector<ScanEntry>> pool(
      jobs, kScanWindow,
      [&outputFailed](WalkEvent& event) -> std::vector<ScanEntry> {
        // Once stopped, items still queued are drained without being examined, so Finish returns
        // soon.
        if (Interrupted() || outputFailed) return {};
        if (event.kind == WalkEvent::Kind::Unreadable) return {UnreadableEntry(event.path, event.what, event.error)};
        // A loop was already counted and told by the walk callback below; it gives no entry.
        if (event.kind == WalkEvent::Kind::LinkLoop) return {};
        return ExamineFile(event.path, event.followed);
      },
      [&](std::vector<ScanEntry>& entries) {
        for (const ScanEntry& entry : entries) {
          tally.Add(entry);
          if (!Tell(options, entry, quiet)) outputFailed = true;
        }
      });
  const WalkCounts walked = WalkTree(options.paths, options.walk, [&](WalkEvent event) {
    if (Interrupted() || outputFailed) return false;
    if (event.kind == WalkEvent::Kind::LinkLoop) {
      // Not followed, and said: a loop is the tree's shape, not a fault of any file.
      ++tally.loops;
      // Written at once from the walk thread, so it can come before diagnostics for files walked
      // earlier that are still being examined.
      if (!quiet && !options.json)
        std::fprintf(stderr, "%s\n",
                     Diagnostic(app::EscapeControls(event.path) + ": symbolic link loop, not followed").c_str());
    }
    // Blocks while kScanWindow items are in flight, which pauses the walk until results are
    // delivered.
    pool.Submit(std::move(event));
    return true;
  });
  // Joins the workers, so every delivery has updated the tally before it is read below.
  pool.Finish();
  // An interrupted scan prints no summary.
  if (Interrupted()) return InterruptedStatus();
  if (options.json) {
    WriteOut(JsonLine(SummaryJson(tally, walked)));
  } else if (!quiet) {
    WriteOut(SummaryText(tally, walked));
  }
  return tally.status.Status();
}

class ScanCommand final : public Command {
 public:
  void Declare(CLI::App& app, CommonOptions& /*common*/) override {
    m_command = app.add_subcommand("scan", "Find and describe containers, asking no secret");
    m_command->add_option("PATH", m_options.paths, "Files and directories to scan")->type_name("")->required();
    m_command->add_option("--max-depth", m_options.walk.maxDepth, "Descend at most N levels below each PATH")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber.description(""));
    m_command->add_flag("--follow-symlinks", m_options.walk.followSymlinks, "Follow symbolic links met in the walk");
    m_command->add_flag("--one-file-system", m_options.walk.oneFileSystem, "Stay on the file system of each PATH");
    m_command->add_option("-j,--jobs", m_options.jobs, "Examine N files at once (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1U, 256U).description(""));
    m_command->add_flag("--json", m_options.json, "JSON Lines: one per container, then a summary");
  }
  bool Chosen() const override { return m_command->parsed(); }
  // A path equal to the standard-stream name is refused before the walk starts, since scan
  // examines only files and directories.
  std::optional<std::string> Check(CommonOptions& /*common*/) override {
    for (const std::string& path : m_options.paths)
      if (path == kStandardStream) return "scan walks files and directories: standard input cannot be scanned";
    return std::nullopt;
  }
  int Run(const CommonOptions& common) override { return RunScan(common, m_options); }

 private:
  CLI::App* m_command = nullptr;
  ScanOptions m_options;
};

}  // namespace

std::unique_ptr<Command> MakeScanCommand() { return std::make_unique<ScanCommand>(); }

}  // namespace tamrel::cli
