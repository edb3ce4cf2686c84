#include "backend/group_commit.h"

#include <chrono>

namespace kestrova::backend {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kCallerPoll = std::chrono::microseconds(1000);
constexpr auto kWriterPoll = std::chrono::microseconds(200);

int MaxPollers() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 2)); }

// Yields until `ready()` or until `budget` has passed; true when ready.
template <typename Ready>
bool PollFor(std::chrono::microseconds budget, Ready ready) {
  const auto until = SteadyClock::now() + budget;
  while (!ready()) {
    if (SteadyClock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

GroupCommit::~GroupCommit() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  queued_.notify_one();
  if (writer_.joinable()) writer_.join();
}

bool GroupCommit::Run(const std::function<bool()>& unit) {
  Pending me;
  me.unit = &unit;
  std::unique_lock<std::mutex> lock(mu_);
  queue_.push_back(&me);
  queued_count_.store(queue_.size(), std::memory_order_relaxed);
  if (writing_) {
    if (writer_sleeping_) queued_.notify_one();
    Await(me, lock);
    return me.committed;
  }
  WriteQueued(lock);
  // Units queued meanwhile go to the batch writer, so this caller can return.
  if (!queue_.empty()) {
    if (!writer_.joinable()) writer_ = std::thread([this] { Writer(); });
    queued_.notify_one();
  }
  return me.committed;
}

bool GroupCommit::Writing() {
  std::lock_guard<std::mutex> lock(mu_);
  return writing_;
}

void GroupCommit::Await(Pending& me, std::unique_lock<std::mutex>& lock) {
  if (pollers_.fetch_add(1, std::memory_order_relaxed) < MaxPollers()) {
    lock.unlock();
    PollFor(kCallerPoll, [&] { return me.done.load(std::memory_order_acquire); });
    lock.lock();
  }
  pollers_.fetch_sub(1, std::memory_order_relaxed);
  if (me.done.load(std::memory_order_relaxed)) return;
  me.sleeping = true;
  me.cv.wait(lock, [&] { return me.done.load(std::memory_order_relaxed); });
}

void GroupCommit::WriteQueued(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  std::vector<Pending*> batch;
  batch.swap(queue_);
  queued_count_.store(0, std::memory_order_relaxed);
  lock.unlock();
  Write(batch);
  lock.lock();
  writing_ = false;
  // A caller that sees `done` may return at once and its Pending is gone: whether it sleeps is
  // read first, and a sleeping one cannot return before this lock is let go.
  for (Pending* p : batch) {
    const bool sleeping = p->sleeping;
    p->done.store(true, std::memory_order_release);
    if (sleeping) p->cv.notify_one();
  }
}

void GroupCommit::Writer() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (queue_.empty() && !stop_) {
      lock.unlock();
      PollFor(kWriterPoll, [this] { return queued_count_.load(std::memory_order_relaxed) > 0; });
      lock.lock();
    }
    writer_sleeping_ = true;
    queued_.wait(lock, [this] { return stop_ || (!writing_ && !queue_.empty()); });
    writer_sleeping_ = false;
    if (writing_ || queue_.empty()) return;  // stopping, nothing left
    WriteQueued(lock);
  }
}

void GroupCommit::Write(const std::vector<Pending*>& batch) {
  auto lock = db_.Lock();
  Txn txn(db_);
  if (!txn.ok()) return;
  for (Pending* p : batch) {
    if (!db_.InTransaction() || !Stmt(db_, "SAVEPOINT unit").Run()) break;
    const bool keep = (*p->unit)();
    // A refusal whose writes cannot be undone alone fails the whole batch.
    if (!keep && !Stmt(db_, "ROLLBACK TO unit").Run()) return;
    if (!Stmt(db_, "RELEASE unit").Run()) return;
    p->ran = true;
  }
  // A failure that ended the transaction (a full disk, say) took every unit's writes with it.
  if (!db_.InTransaction() || !txn.Commit()) return;
  for (Pending* p : batch) p->committed = p->ran;
}

}  // namespace kestrova::backend
