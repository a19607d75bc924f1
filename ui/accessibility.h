// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// How the window meets assistive technology (a screen reader over AT-SPI, say) where Qt's own
// accessible interfaces fall short of the window's controls:
//   - Form1 is a frame named by its caption (a bare top-level QWidget would be a filler, which
//     no screen reader announces as a window);
//   - the two panels are panels and the line is a separator (a plain QFrame would be a frame,
//     which reads as another window);
//   - a ClickLabel is a label that offers the Press action, with the key bindings its widget
//     names, and a Press clicks it; it stays out of the tab order.
//
// Example: after installAccessibility(), QAccessible::queryAccessibleInterface(form1)->role() is
// QAccessible::Window, and the Label10 interface's actionInterface() names pressAction().

namespace brelix::ui {

// Installs the interfaces above for every widget created from then on. Safe to call more than
// once.
void installAccessibility();

}  // namespace brelix::ui
