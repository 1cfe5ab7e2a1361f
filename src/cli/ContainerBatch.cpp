// SPDX-License-Identifier: GPL-3.0-or-later
// Running a command over several containers and telling the outcomes in order.
#include "cli/ContainerBatch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "app/Interaction.h"
#include "app/PrintableText.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "cli/OrderedPool.h"
#include "cli/ScanFinding.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"

namespace tamrel::cli {

namespace {

// A scan's lines are short; a longer one is no scan's.
constexpr std::size_t kMaxScanLine = std::size_t{1} << 20;

std::string BatchLabel(const BatchItem& item) {
  std::string label = app::EscapeControls(item.path);
  if (item.line) label += ", line " + std::to_string(*item.line);
  return label;
}

// The message on one line: its "\r" breaks become spaces.
std::string BatchMessage(std::string text) {
  // Both line-end characters become spaces, so "bad\r\nblock" prints on its one line as "bad
  // block". Control characters are escaped only after that.
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return app::EscapeControls(text);
}

// A line without a string "path" gives no item. "offset" and "line" are taken only when they are
// unsigned numbers, so a negative or fractional value is dropped rather than refused.
std::optional<BatchItem> ScanLineItem(const json::Json& line) {
  if (!line.is_object() || !line.contains("path") || !line["path"].is_string()) return std::nullopt;
  BatchItem item;
  item.path = line["path"].get<std::string>();
  if (line.contains("offset") && line["offset"].is_number_unsigned())
    item.armorFrom = line["offset"].get<std::uint64_t>();
  if (line.contains("line") && line["line"].is_number_unsigned()) item.line = line["line"].get<std::uint64_t>();
  return item;
}

}  // namespace

// Names are handed out in the items' order, and the first item to claim a name keeps it. For
// example, a/x.tmr, b/x.tmr and x.zip give "x", "x-2" and "x-3". A later file whose stem is itself
// "x-2" then gets "x-2-2".
std::vector<std::string> ContainerDirectoryNames(const std::vector<BatchItem>& items) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const BatchItem& item : items) {
    const std::filesystem::path file = std::filesystem::path(item.path).filename();
    std::string base = file.stem().string();
    // A path whose file name is empty or a dot entry falls back to the whole file name plus
    // ".files". For example, ".." gives "...files".
    if (base.empty() || base == "." || base == "..") base = file.string() + ".files";
    std::string name = base;
    // insert fails for a name already taken, so the counter climbs from 2 until a free name is
    // found. The insert that succeeds also records that name.
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

app::Result<std::string> MakeContainerDirectory(const std::string& parent, const std::string& name, bool& made) {
  const std::string path = (std::filesystem::path(parent) / name).string();
  // The 0777 mode is narrowed by the umask. made is true only when this call created the
  // directory, which lets the caller remove it if it stays empty.
  made = ::mkdir(path.c_str(), 0777) == 0;
  if (!made) {
    // errno is saved at once, because lstat below would overwrite it.
    const int error = errno;
    struct stat st {};
    // An existing directory is used as it is; a link to one is not followed.
    if (error != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return app::Error::Make(
          app::ErrorCode::Io,
          "cannot make the directory " + Quoted(path) + ": " +
              (error == EEXIST ? std::string("something else has that name") : std::strerror(error)),
          error);
  }
  return path;
}

app::Result<std::vector<BatchItem>> ReadScanList(const std::string& file) {
  std::ifstream opened;
  if (file != kStandardStream) {
    opened.open(file, std::ios::binary);
    if (!opened) return app::Error::Make(app::ErrorCode::Io, "cannot read the scan list " + Quoted(file));
  }
  std::istream& in = file == kStandardStream ? std::cin : opened;
  std::vector<BatchItem> items;
  // number counts every line, blank ones included, so a refusal names the file's real line.
  std::size_t number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    const auto refused = [&] {
      return app::Error::Make(app::ErrorCode::BadArgument,
                              Quoted(file) + " line " + std::to_string(number) + " is not a line of scan --json");
    };
    if (text.empty()) continue;
    // The length is checked before parsing, so an oversized line is refused without being parsed.
    if (text.size() > kMaxScanLine) return refused();
    // Parsing with exceptions off gives a discarded value for bad JSON instead of throwing.
    const json::Json line = json::Json::parse(text, nullptr, false);
    // value() gives "" when "command" is missing, so a line of any other command, or of none, is
    // refused.
    if (line.is_discarded() || !line.is_object() || line.value("command", "") != "scan") return refused();
    if (line.contains("summary")) continue;
    // A path the scan could not read holds no container to run.
    if (!line.contains("encoding") || line["encoding"].is_null()) continue;
    std::optional<BatchItem> item = ScanLineItem(line);
    if (!item) return refused();
    items.push_back(std::move(*item));
  }
  // Only bad() is an error: getline setting eof and fail at the end of input is the normal way out
  // of the loop.
  if (in.bad()) return app::Error::Make(app::ErrorCode::Io, "cannot read the scan list " + Quoted(file));
  return items;
}

int RunBatch(const BatchOptions& options, const std::vector<BatchItem>& items,
             const std::function<BatchOutcome(const BatchItem&)>& runOne) {
  StatusTally tally;
  std::size_t ok = 0;
  std::size_t failed = 0;
  using Work = std::pair<BatchItem, BatchOutcome>;
  // Up to options.jobs runs at a time, with room for twice that many items queued. The first
  // lambda runs one container. The second tells its outcome and is the only place that touches
  // tally, ok and failed.
  OrderedPool<BatchItem, Work> pool(
      options.jobs, std::size_t{options.jobs} * 2,
      [&](BatchItem& item) -> Work {
        // An item reached after a stop signal is not run. It is told as interrupted, so the
        // summary still counts it among the failed.
        if (Interrupted()) {
          BatchOutcome stopped;
          stopped.status = kExitInterrupted;
          stopped.error = app::Error::Cancel();
          return {item, std::move(stopped)};
        }
        return {item, runOne(item)};
      },
      [&](Work& done) {
        const BatchItem& item = done.first;
        BatchOutcome& outcome = done.second;
        // Only outcomes with an error feed the tally. Every outcome counts as ok or failed by its
        // status alone.
        if (outcome.error) tally.Add(outcome.status, *outcome.error);
        ++(outcome.status == kExitOk ? ok : failed);
        if (!outcome.transcript.err.empty()) std::fputs(outcome.transcript.err.c_str(), stderr);
        // With --json, each container is one line: its document plus path, and line (null when no
        // scan gave one). The run's standard-output text is not printed.
        if (options.json) {
          outcome.document["path"] = item.path;
          outcome.document["line"] = item.line ? json::Json(*item.line) : json::Json(nullptr);
          WriteOut(JsonLine(outcome.document));
          return;
        }
        if (options.quiet) return;
        // Each result line the run said, after the container's name.
        std::string text;
        const std::string label = BatchLabel(item);
        // Each complete line of the run's output is prefixed with the label. Text after the last
        // "\n" is dropped. For example, out "3 files\n" for a.tmr gives "a.tmr: 3 files".
        std::size_t from = 0;
        for (std::size_t end = outcome.transcript.out.find('\n'); end != std::string::npos;
             from = end + 1, end = outcome.transcript.out.find('\n', from))
          text += label + ": " + outcome.transcript.out.substr(from, end - from) + "\n";
        if (outcome.status != kExitOk) {
          const std::string why = outcome.error && !outcome.error->message.empty()
                                      ? BatchMessage(outcome.error->message)
                                      : std::string(outcome.status == kExitInterrupted ? "interrupted" : "failed");
          text += label + ": failed: " + why + "\n";
        }
        WriteOut(text);
      });
  // index is the item's position, so runOne can pick the matching entry of
  // ContainerDirectoryNames.
  for (std::size_t i = 0; i < items.size(); ++i) {
    BatchItem item = items[i];
    item.index = i;
    pool.Submit(std::move(item));
  }
  pool.Finish();

  const std::string done = options.command == "test" ? "tested" : "decrypted";
  if (options.json) {
    json::Json summary = json::Document(options.command, tally.Status(), tally.Deciding());
    summary["summary"] = {{"containers", items.size()}, {"ok", ok}, {"failed", failed}};
    WriteOut(JsonLine(summary));
  } else if (!options.quiet) {
    WriteOut(app::CountText(static_cast<long long>(items.size()), "container") + " " + done + ": " +
             std::to_string(ok) + " ok, " + std::to_string(failed) + " failed\n");
  }
  // A stop signal decides the exit status over whatever the tally holds.
  if (Interrupted()) return InterruptedStatus();
  return tally.Status();
}

}  // namespace tamrel::cli
