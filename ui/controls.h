// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The window's controls that raise events Qt's widgets do not offer as signals: a click and a
// double-click in a multi-line box, a key release with its key code and modifier mask, a key
// box losing the focus to another control, a click on a label.

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class QKeyEvent;

namespace brelix::ui {

// The modifier mask of a key event: 1 Shift, 2 Ctrl, 4 Alt, added together.
int shiftMask(Qt::KeyboardModifiers modifiers);

// The virtual key code of a key event: the letters A to Z give 65 to 90 whatever their case and
// the digits give 48 to 57; every other key gives 0.
int keyCode(const QKeyEvent& event);

// A multi-line text box: wraps long lines at its width, also inside a word that does not fit,
// shows no scroll bars, takes Tab as a move to the next control and Enter as a line break. As a
// classic text box it shows its selection only while it has the focus, so that two boxes never
// show one at once; the selection itself stays.
class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  // Off: Ctrl+A pressed in the box does nothing of itself, so that the window's own key-release
  // binding alone decides about select-all. On by default.
  void setBuiltInSelectAll(bool enabled) { builtInSelectAll_ = enabled; }

  // Off: the text is never dragged out of the box. A press in the selection then starts a new
  // selection, as a press elsewhere does, instead of a drag that would move the text away. On by
  // default.
  void setDragOut(bool enabled) { dragOut_ = enabled; }

  // On: lines wrap at the box's edge, every line full, wherever the edge falls; for text without
  // spaces, such as cipher text, which would otherwise wrap at its punctuation. Off by default:
  // lines wrap between words where they can.
  void setWrapAnywhere(bool enabled);

 signals:
  // The left button released after a press in the box, after the box has handled it.
  void clicked();
  // A double-click, after the box has selected the word under the pointer.
  void doubleClicked();
  // A key released in the box; auto-repeat gives one release, at the end.
  void keyReleased(int keyCode, int shift);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The selection's colours while the box lacks the focus: those of its unselected text.
  void hideSelectionWithoutFocus();

  bool builtInSelectAll_ = true;
  bool dragOut_ = true;
  bool settingPalette_ = false;
};

// A single-line text box with no length limit.
class KeyBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit KeyBox(QWidget* parent = nullptr);

 signals:
  // The focus moved from this box to another control of the same window. Qt sends the focus-out
  // before it delivers the mouse press that moved the focus, so a handler of this signal finishes
  // before the click of the button that took the focus. Switching to another window, opening a
  // menu or closing the window is no loss of focus to the window's controls.
  void lostFocus();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

// A label that reports a click: the left button pressed and released over it, or its shortcut.
// It never takes the focus, so it stays out of the tab order.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // A key that clicks the label from anywhere in its window while the window is active (not
  // while a modal box of the window is open). Set once.
  void setShortcut(const QKeySequence& key);
  QKeySequence shortcut() const { return shortcut_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QKeySequence shortcut_;
};

}  // namespace brelix::ui
