// SPDX-License-Identifier: GPL-3.0-or-later
// A stream write waiting for a reader that does not read: a stop signal ends it, any other
// signal does not, and the bytes arrive whole once the reader reads again.
#include "container/StreamSink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tamrel::container {
namespace {

extern "C" void Ignore(int) {}

struct StreamSinkBlocked : ::testing::Test {
  int fds[2] = {-1, -1};
  struct sigaction saved {};
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1 << 20, 0x5a);  // far more than a pipe holds

  void SetUp() override {
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart, as the command-line tool installs its handlers
    ::sigaction(SIGUSR1, &action, &saved);
  }
  void TearDown() override {
    ::sigaction(SIGUSR1, &saved, nullptr);
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }

  // Writes on another thread while signals keep interrupting it; returns the write's result.
  app::Status WriteUnderSignals(StreamSink& sink, std::function<void()> meanwhile) {
    std::atomic<bool> done = false;
    std::optional<app::Status> result;
    std::thread writer([&] {
      result = sink.Write(bytes);
      done = true;
    });
    const pthread_t thread = writer.native_handle();
    for (int i = 0; i < 20 && !done; ++i) {
      ::pthread_kill(thread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    meanwhile();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      ::pthread_kill(thread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done) << "the write never ended";
    if (!done) std::abort();  // a hung writer cannot be joined
    writer.join();
    return *result;
  }
};

TEST_F(StreamSinkBlocked, AStopSignalEndsAWriteTheReaderIsNotTaking) {
  std::atomic<bool> stop = false;
  StreamSink sink(fds[1], [&] { return stop.load(); });
  const app::Status written = WriteUnderSignals(sink, [&] { stop = true; });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, app::ErrorCode::Cancelled);
}

TEST_F(StreamSinkBlocked, OtherSignalsLeaveTheWriteWaitingAndEveryByteArrives) {
  StreamSink sink(fds[1], [] { return false; });
  std::size_t received = 0;
  bool intact = true;
  std::thread reader;
  const app::Status written = WriteUnderSignals(sink, [&] {
    reader = std::thread([&] {
      std::uint8_t piece[4096];
      ssize_t n = 0;
      while ((n = ::read(fds[0], piece, sizeof piece)) > 0) {
        for (ssize_t i = 0; i < n; ++i) intact = intact && piece[i] == 0x5a;
        received += static_cast<std::size_t>(n);
      }
    });
  });
  ::close(fds[1]);
  fds[1] = -1;
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(received, bytes.size());
  EXPECT_TRUE(intact);
}

}  // namespace
}  // namespace tamrel::container
