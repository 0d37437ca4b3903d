// A few threads sharing a list of independent jobs (checking packets, writing standings): each
// job index is taken once, and the call returns when every job is done.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace league {

inline constexpr unsigned kMostWorkers = 8;

// Threads to use: the processor's, at most kMostWorkers.
inline std::size_t worker_count() {
  return std::min(std::max(1u, std::thread::hardware_concurrency()), kMostWorkers);
}

// Runs job(0) .. job(count - 1), several at a time; jobs must not share what they write.
inline void run_jobs(std::size_t count, const std::function<void(std::size_t)>& job) {
  const auto workers = static_cast<unsigned>(std::min(count, worker_count()));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      job(k);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) {
    threads.emplace_back(work);
  }
  work();
  for (std::thread& t : threads) {
    t.join();
  }
}

}  // namespace league
