#pragma once
// A queue that one consumer thread empties in batches: producers Push, the consumer Takes
// everything queued so far (waiting while there is nothing), until Stop and the queue is empty.
// The group commits of both databases and the SQLite log sync are built on it.

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orv::server {

template <class T>
class BatchQueue {
 public:
  void Push(T item) {
    {
      std::lock_guard l(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }
  // Everything queued so far, in order, into `out`; false once stopped with nothing left.
  bool Take(std::deque<T>& out) {
    out.clear();
    std::unique_lock l(mutex_);
    ready_.wait(l, [&] { return stopping_ || !items_.empty(); });
    if (items_.empty()) return false;
    out.swap(items_);
    return true;
  }
  void Stop() {
    {
      std::lock_guard l(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
  }
  bool Stopping() {
    std::lock_guard l(mutex_);
    return stopping_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool stopping_ = false;
};

}  // namespace orv::server
