// Progress of a long survey on standard error: a line when a stage starts, and while it runs a
// line at least every few seconds with the rows done and the rate, also while the database
// prepares a result and no row comes yet. Off, it writes nothing; the tools turn it on when
// standard error is a terminal or when asked (--progress).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace zelto {

class ProgressMeter {
 public:
  // Writes to `out` (nothing when `on` is false) a line every `interval` at the latest.
  ProgressMeter(std::ostream& out, bool on,
                std::chrono::milliseconds interval = std::chrono::seconds(2));
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // A new stage, e.g. "column Price", of `total` rows (0 when unknown); its line is written.
  void Stage(const std::string& name, std::uint64_t total);
  // `rows` more rows of the stage are done.
  void Advance(std::uint64_t rows) { done_.fetch_add(rows, std::memory_order_relaxed); }
  // The closing line: `what`, the rows of every stage and the time taken.
  void Finish(const std::string& what);

  bool on() const { return on_; }

 private:
  void Run();
  void WriteLine();

  std::ostream& out_;
  const bool on_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string stage_;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> done_{0};
  std::uint64_t allDone_ = 0;  // rows of the stages before this one
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point stageStart_ = start_;
  std::thread thread_;
};

}  // namespace zelto
