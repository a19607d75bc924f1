// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/font_preload.h"

#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <system_error>

namespace brelix::ui {
namespace {

// The one FontPreload waiting for a display platform. Qt's pre-routines take no argument.
FontPreload* waiting = nullptr;

}  // namespace

FontPreload::FontPreload() {
  waiting = this;
  // Run at the end of QCoreApplication's own set-up, once the platform (and its font database)
  // exists, before the rest of the QApplication constructor.
  qAddPreRoutine(&FontPreload::platformReady);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Qt loads the fonts itself when it first needs them, as it would without this.
  }
}

FontPreload::~FontPreload() {
  wait();
  if (waiting == this) waiting = nullptr;
}

void FontPreload::platformReady() {
  if (waiting == nullptr) return;
  {
    const std::lock_guard lock(waiting->mutex_);
    waiting->platformReady_ = true;
  }
  waiting->changed_.notify_all();
}

void FontPreload::run() {
  FcInit();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return platformReady_ || waited_; });
  if (!platformReady_) return;
  lock.unlock();
  // Qt's font database is one for all threads (its engines and their glyphs are each thread's
  // own, so those are left to the window's thread).
  QFontDatabase::families();
  filled_ = true;
}

bool FontPreload::wait() {
  {
    const std::lock_guard lock(mutex_);
    waited_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return filled_;
}

}  // namespace brelix::ui
