// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/app_icon.h"

#include <QApplication>
#include <QString>

#include "ui/first_frame.h"

namespace brelix::ui {

QIcon builtInIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/brelix-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QIcon windowIcon() {
  return QIcon::fromTheme(QStringLiteral("brelix"), builtInIcon());
}

void setWindowIconAfterFirstFrame(QWidget& window) {
  afterFirstFrame(window, [] { QApplication::setWindowIcon(windowIcon()); });
}

}  // namespace brelix::ui
