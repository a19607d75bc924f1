// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The fonts' set-up, done on a thread of its own while the program's one thread is busy
// elsewhere.

#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brelix::ui {

// From construction, loads fontconfig's configuration and font caches on a second thread, and
// once the QApplication constructed after it has its display platform, fills Qt's font database
// there. The window's first text needs both, and they took a fifth of the window's start-up,
// while the QApplication constructor, which needs no fonts, waits mostly on the display server
// and on loading plugins. Qt's font database and fontconfig are safe to use from any thread, so
// the window's thread goes on meanwhile: its first font waits, inside Qt, for the database to be
// filled. One at a time.
class FontPreload {
 public:
  FontPreload();
  ~FontPreload();
  FontPreload(const FontPreload&) = delete;
  FontPreload& operator=(const FontPreload&) = delete;

  // Joins the thread (the destructor does too). True when it filled Qt's font database: false
  // where no QApplication was made before, or the thread could not start.
  bool wait();

 private:
  static void platformReady();
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool platformReady_ = false;
  bool waited_ = false;
  bool filled_ = false;
  std::thread thread_;
};

}  // namespace brelix::ui
