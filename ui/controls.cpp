// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <limits>

namespace brelix::ui {

int shiftMask(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) mask |= 1;
  if (modifiers.testFlag(Qt::ControlModifier)) mask |= 2;
  if (modifiers.testFlag(Qt::AltModifier)) mask |= 4;
  return mask;
}

int keyCode(const QKeyEvent& event) {
  // Qt's codes for letters and digits are the virtual key codes themselves.
  const int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return key;
  }
  return 0;
}

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  hideSelectionWithoutFocus();
  // The box paints its own background, then its frame over it; the viewport paints only the
  // text. At a fractional scale (125 %, 150 %) the viewport's edge falls inside a pixel of the
  // frame, and an opaque viewport would paint over the frame's bottom and right lines.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  viewport()->setAutoFillBackground(false);
}

void TextBox::setWrapAnywhere(bool enabled) {
  setWordWrapMode(enabled ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextBox::hideSelectionWithoutFocus() {
  // Qt paints the selection of a box without the focus in the Inactive colours.
  QPalette colours = palette();
  colours.setBrush(QPalette::Inactive, QPalette::Highlight,
                   colours.brush(QPalette::Inactive, QPalette::Base));
  colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   colours.brush(QPalette::Inactive, QPalette::Text));
  settingPalette_ = true;
  setPalette(colours);
  settingPalette_ = false;
}

void TextBox::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // A palette that the box inherits anew brings its own selection colours.
  if (event->type() == QEvent::PaletteChange && !settingPalette_) hideSelectionWithoutFocus();
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  // Qt starts a drag from a press inside the selection; without the selection under the pointer
  // the press places the caret and a move selects, as anywhere else in the box.
  if (!dragOut_ && event->button() == Qt::LeftButton && textCursor().hasSelection()) {
    setTextCursor(cursorForPosition(event->position().toPoint()));
  }
  QPlainTextEdit::mousePressEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit clicked();
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (!builtInSelectAll_ && event->matches(QKeySequence::SelectAll)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TextBox::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  if (!event->isAutoRepeat()) emit keyReleased(keyCode(*event), shiftMask(event->modifiers()));
}

KeyBox::KeyBox(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
}

void KeyBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Qt names the widget that gains the focus before it tells this one of the loss.
  const QWidget* next = QApplication::focusWidget();
  if (next != nullptr && next != this && next->window() == window()) emit lostFocus();
}

void ClickLabel::setShortcut(const QKeySequence& key) {
  shortcut_ = key;
  auto* shortcut = new QShortcut(key, this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, &ClickLabel::clicked);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace brelix::ui
