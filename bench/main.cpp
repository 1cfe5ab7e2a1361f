// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark entry: runs every benchmark, then prints each of ours beside its reference.
//
// Naming rule: "Work/Case/tamrel" is ours; "Work/Case/<other>" (openssl, zlib, gmp) is the
// reference doing the same work. The ratio is our time per iteration over the reference's,
// so below 1 means faster than the reference. With --benchmark_repetitions each side's best
// repetition counts, so that load from elsewhere on the machine skews the ratio least.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "OpenSslLegacy.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const auto slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      Entry& e = m_entries[name.substr(0, slash)];
      const std::string who = name.substr(slash + 1);
      const double ns = run.GetAdjustedCPUTime();  // in the run's time unit
      const double scale = run.time_unit == benchmark::kMillisecond   ? 1e6
                           : run.time_unit == benchmark::kMicrosecond ? 1e3
                           : run.time_unit == benchmark::kSecond      ? 1e9
                                                                      : 1.0;
      const double time = ns * scale;
      if (who == "tamrel") {
        e.ours = Best(e.ours, time);
      } else {
        e.reference = Best(e.reference, time);
        e.referenceName = who;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %14s %14s  %-8s %7s\n", "work", "tamrel ns", "reference ns", "ref", "ratio");
    for (const auto& [work, e] : m_entries) {
      if (e.ours <= 0 || e.reference <= 0) continue;
      std::printf("%-36s %14.0f %14.0f  %-8s %7.2f\n", work.c_str(), e.ours, e.reference, e.referenceName.c_str(),
                  e.ours / e.reference);
    }
  }

 private:
  static double Best(double sofar, double time) { return sofar <= 0 || time < sofar ? time : sofar; }

  struct Entry {
    double ours = 0;
    double reference = 0;
    std::string referenceName;
  };
  std::map<std::string, Entry> m_entries;
};

}  // namespace

int main(int argc, char** argv) {
  tamrel::test::LoadOpenSslLegacy();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
