// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The font thread fills Qt's font database once a QApplication has its platform, and never
// holds up the program where none comes.

#include <QApplication>
#include <QFontDatabase>
#include <cstdio>

#include "ui/font_preload.h"

namespace {

int failures = 0;

void check(bool condition, const char* what) {
  std::printf("%s: %s\n", condition ? "PASS" : "FAIL", what);
  if (!condition) ++failures;
}

}  // namespace

int main(int argc, char* argv[]) {
  {
    // No QApplication follows: the thread gives up at wait() instead of waiting for ever.
    brelix::ui::FontPreload alone;
    check(!alone.wait(), "without a QApplication the database is left to Qt");
    check(!alone.wait(), "a second wait returns at once");
  }
  brelix::ui::FontPreload fonts;
  QApplication app(argc, argv);
  check(fonts.wait(), "the thread filled the font database once the platform was there");
  check(!QFontDatabase::families().isEmpty(), "Qt finds the families the thread read");
  return failures == 0 ? 0 : 1;
}
