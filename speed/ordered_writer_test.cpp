// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/ordered_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace brelix {
namespace {

constexpr std::size_t kPieceBytes = 24;

// Piece i's bytes: its number, repeated i % 5 times (so some pieces are empty).
std::string pieceOf(std::size_t i) {
  std::string bytes;
  for (std::size_t r = 0; r < i % 5; ++r) bytes += std::to_string(i) + ",";
  return bytes.substr(0, kPieceBytes);
}

// A make that writes pieceOf(i), now and then after a pause so that workers finish out of order,
// and checks what the writer promises the makers: a worker number in range, never shared by two
// makes at once, and a piece within the window ahead of the last piece handed on.
class CheckedMake {
 public:
  CheckedMake(unsigned threads, const std::atomic<std::size_t>& handed)
      : threads_(threads), handed_(handed) {}

  std::optional<std::size_t> operator()(unsigned worker, std::size_t piece, char* into) {
    EXPECT_LT(worker, threads_);
    EXPECT_FALSE(busy_[worker].exchange(true)) << "worker " << worker << " twice at once";
    EXPECT_LT(piece, handed_.load() + threads_ + 2) << "piece " << piece << " beyond the window";
    if (piece % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::string bytes = pieceOf(piece);
    std::memcpy(into, bytes.data(), bytes.size());
    busy_[worker] = false;
    return bytes.size();
  }

 private:
  unsigned threads_;
  const std::atomic<std::size_t>& handed_;
  std::array<std::atomic<bool>, 32> busy_{};
};

TEST(OrderedWriterTest, HandsEveryPieceOnInOrderFromTheCallingThread) {
  for (unsigned threads : {1u, 2u, 4u, 15u}) {
    for (std::size_t count : {0u, 1u, 2u, 3u, 50u}) {
      std::atomic<std::size_t> handed{0};
      CheckedMake check(threads, handed);
      const MakePiece make = [&](unsigned w, std::size_t i, char* into) {
        return check(w, i, into);
      };
      const std::thread::id caller = std::this_thread::get_id();
      std::string out, expected;
      const HandPiece hand = [&](std::size_t i, std::string_view bytes) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(i, handed.load()) << "out of order";
        out.append("[").append(bytes).append("]");
        handed = i + 1;
        return true;
      };
      for (std::size_t i = 0; i < count; ++i) expected.append("[").append(pieceOf(i)).append("]");
      EXPECT_TRUE(writeInOrder(threads, count, kPieceBytes, make, hand).ok());
      EXPECT_EQ(out, expected) << threads << " threads, " << count << " pieces";
    }
  }
}

TEST(OrderedWriterTest, OneThreadMakesEachPieceRightBeforeHandingItOn) {
  std::vector<std::string> events;
  const std::thread::id caller = std::this_thread::get_id();
  const MakePiece make = [&](unsigned w, std::size_t i, char* into) {
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(std::this_thread::get_id(), caller);
    events.push_back("make " + std::to_string(i));
    into[0] = 'x';
    return std::optional<std::size_t>(1);
  };
  const HandPiece hand = [&](std::size_t i, std::string_view) {
    events.push_back("hand " + std::to_string(i));
    return true;
  };
  ASSERT_TRUE(writeInOrder(1, 3, 1, make, hand).ok());
  EXPECT_EQ(events,
            (std::vector<std::string>{"make 0", "hand 0", "make 1", "hand 1", "make 2", "hand 2"}));
}

// A slow hand (a full pipe, a terminal) lets the workers fill the window and go to sleep; once
// it is done they are woken and make pieces again, instead of leaving the rest of the run to the
// calling thread alone. Here the first hand waits until the workers have filled the window, and
// the calling thread, when it makes a piece past the window, waits until a worker has made one
// too: a writer that left its workers asleep fails at that wait, however loaded the machine.
TEST(OrderedWriterTest, WorkersThatSleptWhileAPieceWasHandedOnGoOnMaking) {
  constexpr unsigned kThreads = 4;
  constexpr std::size_t kWindow = kThreads + 2;
  constexpr std::size_t kCount = 60;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t madeInTheWindow = 0;
  bool workerMadeOnePastIt = false;
  bool wokenWorkers = true;
  const MakePiece make = [&](unsigned w, std::size_t i, char* into) {
    into[0] = 'x';
    std::unique_lock lock(mutex);
    if (i < kWindow) {
      ++madeInTheWindow;
    } else if (w != 0) {
      workerMadeOnePastIt = true;
    } else if (wokenWorkers && !changed.wait_for(lock, std::chrono::seconds(20),
                                                 [&] { return workerMadeOnePastIt; })) {
      wokenWorkers = false;  // once: the rest goes on without waiting
    }
    changed.notify_all();
    return std::optional<std::size_t>(1);
  };
  const HandPiece hand = [&](std::size_t i, std::string_view) {
    if (i != 0) return true;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return madeInTheWindow == kWindow; });
    lock.unlock();
    // Long enough for the waiting workers to stop spinning and sleep; the verdict does not
    // depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  };
  ASSERT_TRUE(writeInOrder(kThreads, kCount, 1, make, hand).ok());
  EXPECT_TRUE(wokenWorkers) << "the calling thread made the rest alone";
}

// A failure at piece `at`, of the make or of the hand: the run stops there with that error,
// every piece before it handed on and none after, whatever the threads.
TEST(OrderedWriterTest, StopsAtTheFirstFailure) {
  constexpr std::size_t kCount = 40;
  for (bool makeFails : {true, false}) {
    for (unsigned threads : {1u, 2u, 8u}) {
      for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{17}, kCount - 1}) {
        std::atomic<std::size_t> handed{0};
        CheckedMake check(threads, handed);
        const MakePiece make = [&](unsigned w, std::size_t i, char* into) {
          std::optional<std::size_t> size = check(w, i, into);
          if (makeFails && i == at) size.reset();
          return size;
        };
        std::vector<std::size_t> pieces;
        const HandPiece hand = [&](std::size_t i, std::string_view) {
          pieces.push_back(i);
          handed = i + 1;
          return makeFails || i != at;
        };
        const OrderedWriteStatus status = writeInOrder(threads, kCount, kPieceBytes, make, hand);
        const std::string where = std::string(makeFails ? "make" : "hand") + " fails at " +
                                  std::to_string(at) + ", " + std::to_string(threads) + " threads";
        ASSERT_FALSE(status.ok()) << where;
        EXPECT_EQ(status.error(),
                  makeFails ? OrderedWriteError::kMakeFailed : OrderedWriteError::kHandFailed)
            << where;
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < at + (makeFails ? 0 : 1); ++i) expected.push_back(i);
        EXPECT_EQ(pieces, expected) << where;
      }
    }
  }
}

// Memory running out while a piece is made, on a worker or on the calling thread, or while it is
// handed on: the exception comes out of writeInOrder on the calling thread once every worker has
// stopped (an exception left on a worker would end the program), and no piece after it was
// handed on.
TEST(OrderedWriterTest, AnExceptionOnAnyThreadReachesTheCaller) {
  constexpr std::size_t kCount = 30;
  for (bool inMake : {true, false}) {
    for (unsigned threads : {1u, 2u, 8u}) {
      const std::size_t at = 11;
      std::atomic<std::size_t> handed{0};
      const MakePiece make = [&](unsigned, std::size_t i, char* into) {
        if (inMake && i == at) throw std::bad_alloc();
        into[0] = 'x';
        return std::optional<std::size_t>(1);
      };
      std::vector<std::size_t> pieces;
      const HandPiece hand = [&](std::size_t i, std::string_view) {
        if (!inMake && i == at) throw std::bad_alloc();
        pieces.push_back(i);
        handed = i + 1;
        return true;
      };
      const std::string where = std::string(inMake ? "make" : "hand") + " throws, " +
                                std::to_string(threads) + " threads";
      EXPECT_THROW(static_cast<void>(writeInOrder(threads, kCount, 1, make, hand)), std::bad_alloc)
          << where;
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < at; ++i) expected.push_back(i);
      EXPECT_EQ(pieces, expected) << where;
    }
  }
}

}  // namespace
}  // namespace brelix
