// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The window's icon.

#include <QIcon>
#include <QWidget>

namespace brelix::ui {

// The desktop icon theme's "brelix" where the theme has it (an installed Brelix puts it into
// hicolor), else the built-in icon.
QIcon windowIcon();

// Gives the program windowIcon() once `window`, shown, has drawn its first frame: looking the
// icon up in the icon theme and decoding it took a quarter of the window's start-up, and the
// desktop takes an icon as well a moment after the window.
void setWindowIconAfterFirstFrame(QWidget& window);

// The icon built into the program: PNG renderings of packaging/icons/brelix.svg in the common
// sizes, so that it shows without an icon theme and without Qt's SVG plugin.
QIcon builtInIcon();

}  // namespace brelix::ui
