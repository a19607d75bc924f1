// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/ordered_writer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace brelix {
namespace {

class OrderedWriter {
 public:
  OrderedWriter(unsigned threads, std::size_t count, std::size_t pieceBytes, const MakePiece& make,
                const HandPiece& hand)
      : threads_(static_cast<unsigned>(std::min<std::size_t>(threads, count))),
        count_(count),
        pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
        window_(std::min<std::size_t>(count, std::size_t{threads_} + 2)),
        slots_(window_),
        make_(make),
        hand_(hand) {}

  OrderedWriteStatus run();

 private:
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::optional<std::size_t> size;  // nothing: the piece could not be made
    std::exception_ptr thrown;        // what make threw instead, to be thrown on the caller
    bool ready = false;
  };

  Slot& slotOf(std::size_t piece) { return slots_[piece % window_]; }
  void fill(unsigned worker, std::size_t piece);
  void work(unsigned worker);
  std::vector<std::thread> startWorkers();
  // True with `made` set: the calling thread makes that piece; false: it hands the next one on.
  bool takeNext(std::size_t& made);
  OrderedWriteStatus handOn();
  void stopWorkers();

  const unsigned threads_;
  const std::size_t count_;
  const std::size_t pieceBytes_;
  const std::size_t window_;
  std::vector<Slot> slots_;
  const MakePiece& make_;
  const HandPiece& hand_;

  std::mutex mutex_;
  std::condition_variable roomFreed_;   // a worker may claim another piece
  std::condition_variable pieceReady_;  // the calling thread may hand the next one on
  std::size_t claimed_ = 0;             // pieces taken to be made
  std::size_t handed_ = 0;              // pieces handed on
  bool stop_ = false;
};

void OrderedWriter::fill(unsigned worker, std::size_t piece) {
  Slot& slot = slotOf(piece);
  // An exception on a worker (memory running out, say) would end the program there; it goes
  // to the calling thread, which throws it once every worker has stopped.
  try {
    if (!slot.bytes) slot.bytes.reset(new char[pieceBytes_]);
    slot.size = make_(worker, piece, slot.bytes.get());
  } catch (...) {
    slot.size.reset();
    slot.thrown = std::current_exception();
  }
}

// A worker claims the next piece while the window has room for it, and makes it.
void OrderedWriter::work(unsigned worker) {
  for (;;) {
    std::size_t piece = 0;
    {
      std::unique_lock lock(mutex_);
      roomFreed_.wait(lock,
                      [&] { return stop_ || claimed_ == count_ || claimed_ < handed_ + window_; });
      if (stop_ || claimed_ == count_) return;
      piece = claimed_++;
    }
    fill(worker, piece);
    {
      std::lock_guard lock(mutex_);
      slotOf(piece).ready = true;
    }
    pieceReady_.notify_one();
  }
}

// The calling thread makes pieces too, so that the workers and it are as many as the threads.
std::vector<std::thread> OrderedWriter::startWorkers() {
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads_; ++t) {
    try {
      pool.emplace_back(&OrderedWriter::work, this, t);
    } catch (const std::system_error&) {
      break;  // fewer threads, same result
    }
  }
  return pool;
}

// The calling thread's next task: the next piece when it is ready, else a piece to make while
// the window has room, else a wait for a worker's piece. Handing on comes first, so that the
// workers find room.
bool OrderedWriter::takeNext(std::size_t& made) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (slotOf(handed_).ready) return false;
    if (claimed_ < count_ && claimed_ < handed_ + window_) {
      made = claimed_++;
      return true;
    }
    pieceReady_.wait(lock);
  }
}

// Hands the next piece on, which is ready, and frees its slot.
OrderedWriteStatus OrderedWriter::handOn() {
  const std::size_t piece = handed_;
  Slot& slot = slotOf(piece);
  if (slot.thrown) std::rethrow_exception(std::exchange(slot.thrown, nullptr));
  OrderedWriteStatus status;
  if (!slot.size) {
    status = OrderedWriteError::kMakeFailed;
  } else if (!hand_(piece, {slot.bytes.get(), *slot.size})) {
    status = OrderedWriteError::kHandFailed;
  }
  {
    std::lock_guard lock(mutex_);
    slot.ready = false;
    handed_ = piece + 1;
    if (!status.ok()) stop_ = true;
  }
  if (status.ok()) {
    roomFreed_.notify_one();
  } else {
    roomFreed_.notify_all();
  }
  return status;
}

void OrderedWriter::stopWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  roomFreed_.notify_all();
}

OrderedWriteStatus OrderedWriter::run() {
  std::vector<std::thread> pool = startWorkers();
  OrderedWriteStatus status;
  try {
    while (handed_ < count_ && status.ok()) {
      std::size_t piece = 0;
      if (takeNext(piece)) {
        fill(0, piece);
        std::lock_guard lock(mutex_);
        slotOf(piece).ready = true;
      } else {
        status = handOn();
      }
    }
  } catch (...) {
    // From make or hand, on any thread: the workers stop before it goes on.
    stopWorkers();
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  for (std::thread& thread : pool) thread.join();
  return status;
}

}  // namespace

OrderedWriteStatus writeInOrder(unsigned threads, std::size_t count, std::size_t pieceBytes,
                                const MakePiece& make, const HandPiece& hand) {
  return OrderedWriter(threads, count, pieceBytes, make, hand).run();
}

}  // namespace brelix
