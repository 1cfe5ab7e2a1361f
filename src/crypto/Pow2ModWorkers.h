// SPDX-License-Identifier: GPL-3.0-or-later
// BigPow2Mod on background threads, for work that has many independent exponentiations to do
// (the generators of imported keys). A job is computed ahead of the moment it is needed; the
// thread that needs it then replays its steps through its own progress callback, one call
// per exponent bit with the meter values of a direct call, and a cancel there stops the job.
// So the user sees what a direct BigPow2Mod would show, only sooner.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "crypto/BigNum.h"
#include "crypto/BigPower.h"

namespace tamrel::crypto {

// The meter settings of a job: those the replaying callback would pass to BigPow2Mod.
struct MeterSettings {
  bool ShowProgress = false;
  std::uint8_t ProgressBase = 0;
  std::int32_t ProgressSpan = 100;
};

class Pow2ModJob;

class Pow2ModWorkers {
 public:
  // threads = 0: one per processor core.
  explicit Pow2ModWorkers(unsigned threads = 0);
  // Cancels the jobs not yet finished and waits for the threads.
  ~Pow2ModWorkers();
  Pow2ModWorkers(const Pow2ModWorkers&) = delete;
  Pow2ModWorkers& operator=(const Pow2ModWorkers&) = delete;

  // Queues 2 ^ Exponent mod Modulus over N words; jobs start in the order submitted, except
  // that one submitted `first` goes before every job still waiting (it is needed now).
  std::shared_ptr<Pow2ModJob> Submit(const BigNum& Exponent, const BigNum& Modulus, std::size_t N,
                                     const MeterSettings& meter, bool first = false);

 private:
  void Work();

  std::mutex m_mutex;
  std::condition_variable m_queued;
  std::deque<std::shared_ptr<Pow2ModJob>> m_queue;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

class Pow2ModJob {
 public:
  Pow2ModJob(const BigNum& exponent, const BigNum& modulus, std::size_t n, const MeterSettings& meter);
  ~Pow2ModJob();
  Pow2ModJob(const Pow2ModJob&) = delete;
  Pow2ModJob& operator=(const Pow2ModJob&) = delete;

  // Whether this job computes 2 ^ exponent mod modulus over n words with these settings.
  bool Computes(const BigNum& exponent, const BigNum& modulus, std::size_t n, const MeterSettings& meter) const;

  // Waits for the job step by step, calling progress.step for each exponent bit with the
  // meter value (or nullopt) of the job's settings; progress.ShowProgress and the meter
  // fields of `progress` are not used. Returns what BigPow2Mod returned; when the callback
  // asks to cancel, the job stops and the result is Cancelled.
  BigPowerStatus Replay(const BigPowerProgress& progress, BigNum& result);

  // Stops the job at its next step (or before it starts).
  void Cancel();

 private:
  friend class Pow2ModWorkers;
  void Run();
  // Ends a job that will never run.
  void Drop();

  const BigNum m_exponent;
  const BigNum m_modulus;
  const std::size_t m_n;
  const MeterSettings m_meter;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::int16_t> m_meters;  // one per finished step; -1 for no meter value
  bool m_cancelled = false;
  bool m_finished = false;
  BigPowerStatus m_status = BigPowerStatus::Done;
  BigNum m_result{};
};

}  // namespace tamrel::crypto
