// SPDX-License-Identifier: GPL-3.0-or-later
// Background exponentiations: results and replayed steps equal those of a direct BigPow2Mod,
// a cancel in the replay stops at that step, and dropping the workers with jobs pending ends.
#include <gtest/gtest.h>

#include <random>

#include "crypto/Pow2ModWorkers.h"

namespace tamrel::crypto {
namespace {

// A random exponentiation input; RandomCase fills the low n words of modulus and the low n - 5
// words of exponent.
struct Case {
  BigNum exponent{};
  BigNum modulus{};
  std::size_t n = 0;
};

// The modulus is forced odd and its top word's high bit is set, so it spans exactly n words. For n
// = 16 the exponent fills words 0 to 10, and its highest set bit is bit 351.
Case RandomCase(std::mt19937& rng, std::size_t n) {
  Case c;
  c.n = n;
  for (std::size_t i = 0; i < n; ++i) c.modulus[i] = static_cast<std::uint32_t>(rng());
  c.modulus[0] |= 1u;
  c.modulus[n - 1] |= 0x80000000u;
  for (std::size_t i = 0; i + 5 < n; ++i) c.exponent[i] = static_cast<std::uint32_t>(rng());
  c.exponent[n - 6] |= 0x80000000u;  // a cofactor's full length: 32 (n - 5) - 1 steps
  return c;
}

// Every callback's argument, and a cancel at call number cancelAt (0: never).
struct Steps {
  // Each step callback argument is kept in call order, so the steps of a replay can be compared
  // with those of a direct call.
  std::vector<std::optional<int>> meters;
  std::size_t cancelAt = 0;
  BigPowerProgress Progress(const MeterSettings& settings) {
    BigPowerProgress p;
    p.ShowProgress = settings.ShowProgress;
    p.ProgressBase = settings.ProgressBase;
    p.ProgressSpan = settings.ProgressSpan;
    p.step = [this](std::optional<int> meter) {
      meters.push_back(meter);
      // The step returns true only on call number cancelAt. The vector is never empty after the
      // push, so cancelAt 0 never matches.
      return meters.size() == cancelAt;
    };
    return p;
  }
};

// Twelve jobs of 16, 32 and 48 words cycle through three meter settings on two workers. Each job
// must match its own inputs and settings but not the next settings. Its replay must give
// BigPow2Mod's result and step sequence.
TEST(Pow2ModWorkers, ReplayGivesTheResultAndStepsOfADirectCall) {
  std::mt19937 rng(5701);
  Pow2ModWorkers workers(2);
  const MeterSettings settings[] = {{true, 0, 100}, {false, 0, 100}, {true, 67, 33}};
  std::vector<Case> cases;
  std::vector<std::shared_ptr<Pow2ModJob>> jobs;
  for (int i = 0; i < 12; ++i) {
    cases.push_back(RandomCase(rng, i % 3 == 0 ? 16 : i % 3 == 1 ? 32 : 48));
    jobs.push_back(workers.Submit(cases.back().exponent, cases.back().modulus, cases.back().n, settings[i % 3]));
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(jobs[i]->Computes(c.exponent, c.modulus, c.n, settings[i % 3]));
    EXPECT_FALSE(jobs[i]->Computes(c.exponent, c.modulus, c.n, settings[(i + 1) % 3]));
    Steps direct;
    BigNum expected;
    ASSERT_EQ(BigPow2Mod(expected, c.exponent, c.modulus, c.n, direct.Progress(settings[i % 3])), BigPowerStatus::Done);
    Steps replayed;
    BigNum result;
    ASSERT_EQ(jobs[i]->Replay(replayed.Progress(settings[i % 3]), result), BigPowerStatus::Done);
    EXPECT_EQ(result, expected) << i;
    EXPECT_EQ(replayed.meters, direct.meters) << i;
  }
}

// With n = 16 and word 15 zero, the status is BadModulus. Once word 15 is nonzero, the zero
// exponent gives 2^0. Neither submission calls the step callback.
TEST(Pow2ModWorkers, StatusesWithoutStepsPassThrough) {
  Pow2ModWorkers workers(1);
  BigNum modulus{};
  modulus[0] = 0x12345;  // word 15 zero
  Steps steps;
  BigNum result;
  EXPECT_EQ(workers.Submit(BigNum{}, modulus, 16, {})->Replay(steps.Progress({}), result), BigPowerStatus::BadModulus);
  modulus[15] = 1;
  EXPECT_EQ(workers.Submit(BigNum{}, modulus, 16, {})->Replay(steps.Progress({}), result), BigPowerStatus::Done);
  BigNum one{};
  one[0] = 1;
  EXPECT_EQ(result, one);  // 2^0
  EXPECT_TRUE(steps.meters.empty());
}

TEST(Pow2ModWorkers, CancelInTheReplayStopsAtThatStep) {
  std::mt19937 rng(5702);
  Pow2ModWorkers workers(2);
  // A cancel at call k leaves exactly k recorded steps. For n = 48 there are 32 x 43 - 1 = 1375
  // steps, so k = 1375 cancels at the very last one.
  for (const std::size_t k : {1u, 2u, 200u, 1375u}) {
    const Case c = RandomCase(rng, 48);
    Steps steps;
    steps.cancelAt = k;
    BigNum result;
    EXPECT_EQ(
        workers.Submit(c.exponent, c.modulus, c.n, {true, 0, 100})->Replay(steps.Progress({true, 0, 100}), result),
        BigPowerStatus::Cancelled);
    EXPECT_EQ(steps.meters.size(), k);
  }
}

// Fifty 48-word jobs queue on one worker thread. The shared_ptr handles outlive the workers
// object.
TEST(Pow2ModWorkers, DroppingTheWorkersCancelsWhatIsLeft) {
  std::mt19937 rng(5703);
  std::vector<std::shared_ptr<Pow2ModJob>> jobs;
  {
    Pow2ModWorkers workers(1);
    for (int i = 0; i < 50; ++i) {
      const Case c = RandomCase(rng, 48);
      jobs.push_back(workers.Submit(c.exponent, c.modulus, c.n, {}));
    }
  }
  // Every job has ended: finished, stopped at a step or never started.
  BigNum result;
  // The last job queued is expected to report Cancelled rather than Done.
  const BigPowerStatus last = jobs.back()->Replay({}, result);
  EXPECT_EQ(last, BigPowerStatus::Cancelled);
}

}  // namespace
}  // namespace tamrel::crypto
