/*
 * Reports progress from a thread of its own, so lines keep coming while the caller waits for the
 * database. Stage and Finish change the shared state and write under the mutex, while Advance only
 * adds to an atomic counter. When the meter is off, no thread is started and nothing is written.
 */
#include "tools/zelto_project/progress_meter.h"

#include <cstdio>

namespace zelto {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ProgressMeter::ProgressMeter(std::ostream& out, bool on, std::chrono::milliseconds interval)
    : out_(out), on_(on), interval_(interval) {
  if (on_) thread_ = std::thread([this] { Run(); });
}

ProgressMeter::~ProgressMeter() {
  if (!on_) return;
  {
    // The flag is set under the mutex so that the thread cannot miss the wake-up between testing
    // it and starting to wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ProgressMeter::Stage(const std::string& name, std::uint64_t total) {
  if (!on_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The exchange reads and clears in one step, so rows added at the same moment are not lost.
  allDone_ += done_.exchange(0);
  stage_ = name;
  total_ = total;
  stageStart_ = std::chrono::steady_clock::now();
  out_ << "zelto-project: " << stage_ << "\n" << std::flush;
}

void ProgressMeter::Finish(const std::string& what) {
  if (!on_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  allDone_ += done_.exchange(0);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", SecondsSince(start_));
  out_ << "zelto-project: " << what << ": " << allDone_ << " rows read in " << seconds << " s\n"
       << std::flush;
  stage_.clear();
}

void ProgressMeter::WriteLine() {
  const std::uint64_t done = done_.load(std::memory_order_relaxed);
  const double seconds = SecondsSince(stageStart_);
  if (done == 0) {
    // The database is still preparing its answer.
    out_ << "zelto-project: " << stage_ << ": waiting for the database, "
         << static_cast<std::uint64_t>(seconds) << " s\n"
         << std::flush;
    return;
  }
  out_ << "zelto-project: " << stage_ << ": " << done;
  if (total_ > 0) out_ << " of " << total_;
  out_ << " rows";
  if (seconds > 0)
    out_ << ", " << static_cast<std::uint64_t>(static_cast<double>(done) / seconds)
         << " rows a second";
  out_ << "\n" << std::flush;
}

void ProgressMeter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // True only when stopping. A timeout gives false, and a line is due unless Finish has cleared
    // the stage.
    if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) break;
    if (!stage_.empty()) WriteLine();
  }
}

}  // namespace zelto
