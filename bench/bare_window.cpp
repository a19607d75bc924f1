// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The yardstick of the window's start-up: an empty QWidget window of the window's size, built
// with the same flags, on the same Qt, ended at its first frame as the window is under
// BRELIX_EXIT_ON_FIRST_FRAME (bench/startup_ratio.py times the two in turn).

#include <QApplication>
#include <QWidget>

#include "ui/first_frame.h"
#include "ui/form1.h"
#include "ui/toolkit.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  // Header constants only: nothing of the window's code is linked in.
  window.setFixedSize(brelix::ui::twipsToPixels(brelix::ui::Form1::kClientWidth),
                      brelix::ui::twipsToPixels(brelix::ui::Form1::kClientHeight));
  window.show();
  brelix::ui::exitOnFirstFrameIfAsked(window);
  return QApplication::exec();
}
