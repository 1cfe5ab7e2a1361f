// SPDX-License-Identifier: GPL-3.0-or-later
// OrderedPool: items worked on by several threads, their results delivered one at a time in
// the order the items came, so the output is the same whatever the number of threads. At most
// `window` items are in flight at once: the producer waits rather than memory growing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tamrel::cli {

template <class In, class Out>
class OrderedPool {
 public:
  using Work = std::function<Out(In&)>;
  using Deliver = std::function<void(Out&)>;

  OrderedPool(unsigned threads, std::size_t window, Work work, Deliver deliver)
      : m_window(window < threads ? threads : window), m_work(std::move(work)), m_deliver(std::move(deliver)) {
    for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i) m_threads.emplace_back([this] { Serve(); });
  }
  ~OrderedPool() { Finish(); }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Queues an item; waits while `window` items are in flight.
  void Submit(In item) {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_submitted - m_delivered < m_window; });
    m_queue.emplace_back(m_submitted++, std::move(item));
    m_ready.notify_one();
  }

  // Waits until every result is delivered and the threads have ended.
  void Finish() {
    {
      std::lock_guard lock(m_mutex);
      if (m_closed) return;
      m_closed = true;
    }
    m_ready.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

 private:
  void Serve() {
    for (;;) {
      std::pair<std::uint64_t, In> item;
      {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_queue.empty(); });
        if (m_queue.empty()) return;
        item = std::move(m_queue.front());
        m_queue.pop_front();
      }
      Out result = m_work(item.second);
      std::lock_guard lock(m_mutex);
      m_done.emplace(item.first, std::move(result));
      // Whoever completes the next result in order delivers it and those waiting behind it.
      for (auto next = m_done.find(m_delivered); next != m_done.end(); next = m_done.find(m_delivered)) {
        m_deliver(next->second);
        m_done.erase(next);
        ++m_delivered;
      }
      m_room.notify_all();
    }
  }

  const std::size_t m_window;
  Work m_work;
  Deliver m_deliver;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_room;
  std::deque<std::pair<std::uint64_t, In>> m_queue;
  std::map<std::uint64_t, Out> m_done;
  std::uint64_t m_submitted = 0;
  std::uint64_t m_delivered = 0;
  bool m_closed = false;
  std::vector<std::thread> m_threads;
};

}  // namespace tamrel::cli
