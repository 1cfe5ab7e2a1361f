// SPDX-License-Identifier: GPL-3.0-or-later
// The background threads of Pow2ModWorkers and the replay of a job's steps.
#include "crypto/Pow2ModWorkers.h"

#include <algorithm>
#include <chrono>

#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

// Steps a waiting Replay is woken for at the latest.
constexpr std::size_t kReplayBatch = 128;

}  // namespace

// Zero asks for one thread per core; hardware_concurrency may itself report 0, so at least one
// thread is started. Each thread runs Work at once and blocks until a job is queued.
Pow2ModWorkers::Pow2ModWorkers(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
}

// Only jobs still in the queue are dropped, under the lock, so their Replay callers wake with
// Cancelled. A job already in Run is not cancelled here: join waits for it to return.
Pow2ModWorkers::~Pow2ModWorkers() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (const auto& job : m_queue) job->Drop();
    m_queue.clear();
  }
  // With the queue empty and m_stopping set, every woken worker leaves Work.
  m_queued.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

std::shared_ptr<Pow2ModJob> Pow2ModWorkers::Submit(const BigNum& Exponent, const BigNum& Modulus, std::size_t N,
                                                   const MeterSettings& meter, bool first) {
  // The caller and the queue share the job, so it outlives its removal from the queue and the
  // workers object's end.
  auto job = std::make_shared<Pow2ModJob>(Exponent, Modulus, N, meter);
  {
    std::lock_guard lock(m_mutex);
    if (first) {
      m_queue.push_front(job);
    } else {
      m_queue.push_back(job);
    }
  }
  m_queued.notify_one();
  return job;
}

void Pow2ModWorkers::Work() {
  for (;;) {
    std::shared_ptr<Pow2ModJob> job;
    {
      std::unique_lock lock(m_mutex);
      // A worker leaves only when stopping and the queue is empty; the destructor empties the
      // queue before setting m_stopping.
      m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;
      job = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // Run happens outside the lock, so other workers can take jobs meanwhile.
    job->Run();
  }
}

Pow2ModJob::Pow2ModJob(const BigNum& exponent, const BigNum& modulus, std::size_t n, const MeterSettings& meter)
    : m_exponent(exponent), m_modulus(modulus), m_n(n), m_meter(meter) {
  // Room for one meter entry per bit of an exponent of 32 bits per word over BigNumWords words.
  m_meters.reserve(32 * BigNumWords);
}

Pow2ModJob::~Pow2ModJob() { SecureWipeObject(m_result); }

bool Pow2ModJob::Computes(const BigNum& exponent, const BigNum& modulus, std::size_t n,
                          const MeterSettings& meter) const {
  // The meter settings count too: the recorded meter values depend on them.
  return n == m_n && exponent == m_exponent && modulus == m_modulus && meter.ShowProgress == m_meter.ShowProgress &&
         meter.ProgressBase == m_meter.ProgressBase && meter.ProgressSpan == m_meter.ProgressSpan;
}

// A running job sees the flag through the step callback's return value; a queued job sees it at
// the start of Run.
void Pow2ModJob::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
}

// Marking it finished ends the wait of any Replay on it.
void Pow2ModJob::Drop() {
  {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_status = BigPowerStatus::Cancelled;
    m_finished = true;
  }
  m_changed.notify_all();
}

void Pow2ModJob::Run() {
  {
    std::lock_guard lock(m_mutex);
    // Cancelled before starting: nothing is computed and m_result stays zero.
    if (m_cancelled) {
      m_status = BigPowerStatus::Cancelled;
      m_finished = true;
      m_changed.notify_all();
      return;
    }
  }
  BigPowerProgress progress;
  progress.ShowProgress = m_meter.ShowProgress;
  progress.ProgressBase = m_meter.ProgressBase;
  progress.ProgressSpan = m_meter.ProgressSpan;
  // Runs on the worker thread once per step: nullopt is stored as -1, waiters are woken at every
  // 128th entry, and returning m_cancelled lets a Cancel from the replaying thread stop BigPow2Mod
  // at its next step.
  progress.step = [this](std::optional<int> meter) {
    std::lock_guard lock(m_mutex);
    m_meters.push_back(static_cast<std::int16_t>(meter.value_or(-1)));
    if (m_meters.size() % kReplayBatch == 0) m_changed.notify_all();
    return m_cancelled;
  };
  // Computed into a local so the lock is not held during the exponentiation; the local is wiped
  // once copied.
  BigNum result{};
  const BigPowerStatus status = BigPow2Mod(result, m_exponent, m_modulus, m_n, progress);
  {
    std::lock_guard lock(m_mutex);
    m_result = result;
    m_status = status;
    m_finished = true;
  }
  SecureWipeObject(result);
  m_changed.notify_all();
}

BigPowerStatus Pow2ModJob::Replay(const BigPowerProgress& progress, BigNum& result) {
  // replayed counts the entries already passed to the caller's callback.
  std::size_t replayed = 0;
  std::vector<std::int16_t> steps;
  for (;;) {
    bool finished = false;
    {
      std::unique_lock lock(m_mutex);
      // Waking for every step would cost more than the step: the callback catches up in
      // batches, at least every few milliseconds while the job runs.
      m_changed.wait_for(lock, std::chrono::milliseconds(4),
                         [&] { return m_finished || m_meters.size() >= replayed + kReplayBatch; });
      // New entries are copied under the lock and replayed outside it, so the worker can keep
      // recording.
      steps.assign(m_meters.begin() + static_cast<std::ptrdiff_t>(replayed), m_meters.end());
      finished = m_finished;
    }
    for (const std::int16_t meter : steps) {
      ++replayed;
      const bool cancel =
          progress.step && progress.step(meter < 0 ? std::nullopt : std::optional<int>(static_cast<int>(meter)));
      if (cancel) {
        // The job is stopped, but Replay returns without waiting for the worker; result is left
        // untouched.
        Cancel();
        return BigPowerStatus::Cancelled;
      }
    }
    if (finished) {
      std::lock_guard lock(m_mutex);
      // The result is returned only after every recorded step has been replayed.
      if (replayed < m_meters.size()) continue;
      result = m_result;
      return m_status;
    }
  }
}

}  // namespace tamrel::crypto
