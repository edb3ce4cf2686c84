// Group commit for short write units on one Db.
//
// A unit that arrives while a batch is being written waits, and is written with the others that
// arrived meanwhile in the next batch: one transaction, each unit inside a savepoint of its own.
// Under load the cost of a commit (the WAL writes of the pages the units share, the file locks) is
// paid once a batch rather than once a unit, and a thread of its own writes the batches back to
// back; alone, a unit is written at once on its caller's thread. A caller returns only after its
// batch has committed or failed.
//
// Waiting callers, and the batch writer between batches, first poll for a short while before they
// sleep: a batch takes a fraction of a millisecond, about what waking a sleeping thread costs on a
// virtual machine. Only a few callers poll at once; the others sleep at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/sqlite_db.h"

namespace kestrova::backend {

class GroupCommit {
 public:
  explicit GroupCommit(Db& db) : db_(db) {}
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Runs `unit` on the writer connection under its lock, inside a transaction, on this thread or
  // on the batch writer's (so it must not take the Db's lock itself). The unit returns true to keep
  // its writes and false to have them rolled back (a refusal). Returns true once the unit ran and
  // its batch committed; false when the transaction could not begin or commit, in which case
  // nothing the unit wrote is kept.
  bool Run(const std::function<bool()>& unit);

  // Units waiting for the next batch, and whether a batch is being written (tests wait on these).
  size_t Queued() const { return queued_count_.load(std::memory_order_relaxed); }
  bool Writing();

 private:
  struct Pending {
    const std::function<bool()>* unit;
    std::condition_variable cv;
    bool ran = false;
    bool committed = false;
    bool sleeping = false;           // under mu_
    std::atomic<bool> done{false};   // set under mu_; polled without it
  };
  // Waits for `me` to be written; `lock` (on mu_) is held on entry and on return.
  void Await(Pending& me, std::unique_lock<std::mutex>& lock);
  // Takes the queue and writes it; `lock` (on mu_) is held on entry and on return.
  void WriteQueued(std::unique_lock<std::mutex>& lock);
  void Write(const std::vector<Pending*>& batch);
  void Writer();

  Db& db_;
  std::mutex mu_;
  std::condition_variable queued_;  // wakes the batch writer
  std::vector<Pending*> queue_;
  std::atomic<size_t> queued_count_{0};  // queue_.size(), for polling without mu_
  std::atomic<int> pollers_{0};
  bool writer_sleeping_ = false;
  bool writing_ = false;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace kestrova::backend
