// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Pieces of an output made on several threads and handed on in their order from the calling
// thread alone: for a sink that takes its bytes in order (a pipe, a terminal), while the making,
// the costly part, runs in parallel.
//
// The calling thread and the workers of a team (speed/worker_team.h), as many threads as pieces
// at most, fill a window of threads + 2 buffers a few pieces ahead of the piece that the calling
// thread hands on, so the memory in use stays bounded
// whatever the number of pieces; the calling thread hands on each piece as soon as it is ready
// and between times makes pieces itself. With one thread (or where no other can be started) it
// makes each piece and hands it on before it makes the next. A thread that has to wait (for room
// in the window, for the next piece) spins for about as long as a piece takes before it sleeps,
// since waking it would cost more.
//
// Example: writeInOrder(4, 3, 16, make, hand) calls make for pieces 0, 1 and 2 on any of the
// threads, in any order, and hand(0, ...), hand(1, ...), hand(2, ...) in that order on the
// calling thread, each with the bytes that make wrote for that piece.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "cipher/result.h"
#include "speed/worker_team.h"

namespace brelix {

// Fills `into` (room for the pieces' largest size) with piece `piece` and returns its size;
// nothing when the piece cannot be made. `worker` tells the threads apart: 0 for the calling
// thread, 1 to `threads` for the others; no two calls at once share a worker. Called from
// several threads at once.
using MakePiece =
    std::function<std::optional<std::size_t>(unsigned worker, std::size_t piece, char* into)>;

// Takes piece `piece`'s bytes (possibly none), on the calling thread; false stops the run.
using HandPiece = std::function<bool(std::size_t piece, std::string_view bytes)>;

enum class OrderedWriteError {
  kMakeFailed,  // make gave nothing for a piece; no piece from it on was handed on
  kHandFailed,  // hand said no; no piece after it was handed on
};

using OrderedWriteStatus = BasicStatus<OrderedWriteError>;

// Makes pieces 0 to count - 1 and hands each on in order, stopping at the first failure; returns
// once every thread it started has finished. An exception from make, on whichever thread, or
// from hand is thrown from here, on the calling thread, once every worker has stopped; the
// pieces before the one that threw have been handed on.
// REQUIRES: pieceBytes is at least the size of every piece; the team is free.
OrderedWriteStatus writeInOrder(WorkerTeam& team, std::size_t count, std::size_t pieceBytes,
                                const MakePiece& make, const HandPiece& hand);

// The same on a team of its own, of at most `threads` threads. REQUIRES: threads >= 1.
OrderedWriteStatus writeInOrder(unsigned threads, std::size_t count, std::size_t pieceBytes,
                                const MakePiece& make, const HandPiece& hand);

}  // namespace brelix
