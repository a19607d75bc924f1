// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/ordered_writer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace brelix {
namespace {

// The calling thread wakes sleeping workers only when it would wait itself, never for each piece
// it hands on: waking one worker for each piece made handing on the bottleneck of a run on many
// threads (1 GiB in pieces of 256 KiB on 15 threads spent 70 of its 80 ms waking workers).

class OrderedWriter {
 public:
  OrderedWriter(WorkerTeam& team, std::size_t count, std::size_t pieceBytes, const MakePiece& make,
                const HandPiece& hand)
      : team_(team),
        threads_(static_cast<unsigned>(std::min<std::size_t>(team.size(), count))),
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
    std::atomic<bool> ready{false};   // made; its maker's writes are seen after reading it
  };

  Slot& slotOf(std::size_t piece) { return slots_[piece % window_]; }
  // Takes the next piece to make, if the window has room for it.
  bool claim(std::size_t& piece);
  bool roomOrEnd() const {
    const std::size_t next = claimed_.load();
    return stop_.load() || next >= count_ || next < handed_.load() + window_;
  }
  void fill(unsigned worker, std::size_t piece);
  void work(unsigned worker);
  OrderedWriteStatus handOnAll();
  OrderedWriteStatus handOn();
  void stopWorkers();

  WorkerTeam& team_;
  const unsigned threads_;
  const std::size_t count_;
  const std::size_t pieceBytes_;
  const std::size_t window_;
  std::vector<Slot> slots_;
  const MakePiece& make_;
  const HandPiece& hand_;

  std::atomic<std::size_t> claimed_{0};  // pieces taken to be made
  std::atomic<std::size_t> handed_{0};   // pieces handed on
  std::atomic<bool> stop_{false};
  Sleepers workersWaiting_;  // for room in the window
  Sleepers callerWaiting_;   // for the next piece to hand on
};

bool OrderedWriter::claim(std::size_t& piece) {
  std::size_t next = claimed_.load();
  while (!stop_.load() && next < count_ && next < handed_.load() + window_) {
    if (claimed_.compare_exchange_weak(next, next + 1)) {
      piece = next;
      return true;
    }
  }
  return false;
}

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
  slot.ready.store(true);
  callerWaiting_.wakeOne();
}

// A worker claims the next piece while the window has room for it, and makes it.
void OrderedWriter::work(unsigned worker) {
  for (;;) {
    std::size_t piece = 0;
    if (claim(piece)) {
      fill(worker, piece);
      continue;
    }
    if (stop_.load() || claimed_.load() >= count_) return;
    workersWaiting_.wait([this] { return roomOrEnd(); });
  }
}

// Hands the next piece on, which is ready, and frees its slot.
OrderedWriteStatus OrderedWriter::handOn() {
  const std::size_t piece = handed_.load();
  Slot& slot = slotOf(piece);
  if (slot.thrown) std::rethrow_exception(std::exchange(slot.thrown, nullptr));
  OrderedWriteStatus status;
  if (!slot.size) {
    status = OrderedWriteError::kMakeFailed;
  } else if (!hand_(piece, {slot.bytes.get(), *slot.size})) {
    status = OrderedWriteError::kHandFailed;
  }
  // The window stays where it is on a failure: a worker that saw no stop yet may still claim a
  // piece within it, but none past the piece that failed.
  if (!status.ok()) {
    stopWorkers();
    return status;
  }
  slot.ready.store(false);
  handed_.store(piece + 1);
  return status;
}

void OrderedWriter::stopWorkers() {
  stop_.store(true);
  workersWaiting_.wakeAll();
}

// The calling thread hands the next piece on as soon as it is ready; until then it wakes the
// workers that sleep while the window has room, makes a piece itself if there is still room
// (handing on comes first, so that the workers find room), and otherwise waits for a worker's.
OrderedWriteStatus OrderedWriter::handOnAll() {
  OrderedWriteStatus status;
  try {
    while (handed_.load() < count_ && status.ok()) {
      Slot& next = slotOf(handed_.load());
      std::size_t piece = 0;
      if (next.ready.load()) {
        status = handOn();
        continue;
      }
      if (roomOrEnd()) workersWaiting_.wakeAll();
      if (claim(piece)) {
        fill(0, piece);
      } else {
        callerWaiting_.wait([&] { return next.ready.load(); });
      }
    }
  } catch (...) {
    // From make or hand: the workers stop, and the team throws it once they have.
    stopWorkers();
    throw;
  }
  stopWorkers();
  return status;
}

// The calling thread makes pieces too, so that the workers and it are as many as the threads;
// the team's workers beyond the pieces have nothing to do.
OrderedWriteStatus OrderedWriter::run() {
  OrderedWriteStatus status;
  team_.run([&](unsigned worker) {
    if (worker == 0) {
      status = handOnAll();
    } else if (worker < threads_) {
      work(worker);
    }
  });
  return status;
}

}  // namespace

OrderedWriteStatus writeInOrder(WorkerTeam& team, std::size_t count, std::size_t pieceBytes,
                                const MakePiece& make, const HandPiece& hand) {
  return OrderedWriter(team, count, pieceBytes, make, hand).run();
}

OrderedWriteStatus writeInOrder(unsigned threads, std::size_t count, std::size_t pieceBytes,
                                const MakePiece& make, const HandPiece& hand) {
  WorkerTeam team(static_cast<unsigned>(std::min<std::size_t>(threads, count)));
  return writeInOrder(team, count, pieceBytes, make, hand);
}

}  // namespace brelix
