// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Work put off until a window's first frame is on screen, and the benchmark's way of ending a
// program at that moment.

#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace brelix::ui {

// Runs `then` once, behind the first Expose that finds `window` exposed. An Expose is painted and
// flushed while it is handled, so `then` comes after the first frame. Call after window.show().
// Of two calls for the same window, the later one runs first (event filters are asked newest
// first), and both before any later event.
inline void afterFirstFrame(QWidget& window, std::function<void()> then) {
  class Watcher : public QObject {
   public:
    Watcher(QWindow* shown, std::function<void()> then) : QObject(shown), then_(std::move(then)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
              then_();
              deleteLater();
            },
            Qt::QueuedConnection);
      }
      return false;
    }

   private:
    std::function<void()> then_;
  };
  QWindow* shown = window.windowHandle();
  shown->installEventFilter(new Watcher(shown, std::move(then)));
}

// The environment variable under which the window and the benchmark's bare window end at their
// first frame (bench/startup_ratio.py).
inline constexpr char kExitOnFirstFrameVariable[] = "BRELIX_EXIT_ON_FIRST_FRAME";

// Under kExitOnFirstFrameVariable, ends the program once `window` has drawn its first frame, before
// anything else put off until then. _Exit, so that taking the window down is not timed either.
inline void exitOnFirstFrameIfAsked(QWidget& window) {
  if (!qEnvironmentVariableIsSet(kExitOnFirstFrameVariable)) return;
  afterFirstFrame(window, [] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
}

}  // namespace brelix::ui
