// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The window's one door to the toolkit: every text, clipboard and message-box operation that a
// handler of Form1 performs goes through these functions, so the handlers only move text between
// the boxes and the cipher engine.
//
// Texts cross this layer as std::u16string, the engine's text type, with line breaks as CR LF.

#include <QCursor>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "form/control_table.h"

class QCheckBox;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QString;
class QWidget;

namespace brelix::ui {

// Layout values are in twips (form/control_table.h). Qt's device-independent pixels scale the
// result on high-density screens.
using form::twipsToPixels;
QRect twipsRect(int left, int top, int width, int height);

// Makes the window's named faces resolve on machines that lack them: sans-serif for Arial and
// MS Sans Serif, serif for Times New Roman and MS Serif, monospace for Courier New, a condensed
// face for Arial Narrow. Safe to call more than once.
void installFontSubstitutes();

// `family` where it is installed, else the first of its substitutes that is (so "Liberation Sans"
// for "Arial" where only that is), else `family` itself, left to Qt's own fallbacks.
QString installedFamily(const QString& family);

// Multi-line box: the whole text, every character as the box holds it (no-break spaces
// included), each line break, typed with Enter or Shift+Enter, as CR LF.
std::u16string boxText(const QPlainTextEdit& box);
// Shows exactly `text`, replacing all of it. CR LF is a line break; Qt's document cannot keep a
// lone CR or LF apart from a line break, so one set here reads back as CR LF.
void setBoxText(QPlainTextEdit& box, std::u16string_view text);

// Single-line box: every character exactly.
std::u16string boxText(const QLineEdit& box);
void setBoxText(QLineEdit& box, std::u16string_view text);

// Selection start 0, then the length of the box's text: the whole text selected.
void selectAll(QPlainTextEdit& box);

// 0 unchecked, 1 checked.
int checkValue(const QCheckBox& box);
void setCheckValue(QCheckBox& box, int value);

// Clipboard format numbers.
inline constexpr int kPlainTextFormat = 1;
// Offered under both MIME names that programs ask for: "text/rtf" and "text/richtext".
inline constexpr int kRichTextFormat = -16639;

// True when the clipboard holds data readable in `format`, asked at the moment of the call; plain
// text also when it is offered under a UTF-8 type alone.
bool clipboardHasFormat(int format);
// The clipboard's plain text, as it is at the moment of the call.
struct ClipboardText {
  // Every character, a NUL (U+0000) and what follows it included: the cipher keeps a NUL in
  // its place as it keeps every other control character.
  std::u16string text;
  // The text stops short of the clipboard's: it was offered only in a charset other than UTF-8,
  // and the platform's reading of that left out NUL characters and perhaps what follows them.
  bool partLeftOut = false;
};
// A platform's reading of the clipboard as text may stop at a NUL; the bytes never do. The
// UTF-8 bytes of "text/plain;charset=utf-8", else of "UTF8_STRING" (the X11 name, which Wayland
// clients offer too), else of "text/plain" when they are UTF-8, are the text where they hold
// more characters or more NULs than Qt's reading.
ClipboardText clipboardText();

// A whole content for the clipboard, built before it is written. It starts cleared, holding
// nothing, and each setText offers one more format beside the ones set before.
class ClipboardContent {
 public:
  ClipboardContent();
  ~ClipboardContent();
  ClipboardContent(ClipboardContent&&) noexcept;
  ClipboardContent& operator=(ClipboardContent&&) noexcept;

  // Offers `text` under `format`. Rich text carries the very characters of `text` as UTF-8,
  // with no RTF header or markup.
  void setText(std::u16string_view text, int format);

 private:
  friend bool clipboardWrite(ClipboardContent content);
  std::unique_ptr<QMimeData> data_;
};

// Replaces the clipboard's whole content with `content`, in one write that reads nothing back.
// Written in steps, each keeping what the clipboard held, it would break on Wayland: there the
// clipboard's answer to a write arrives later, so a read-back still sees the previous owner's
// offer, and some compositors drop a second write made for the same user action.
//
// False when the clipboard did not take it. Only a Wayland compositor says no, and it does
// not say so: it refuses a write whose input event is older than the selection's (a write
// with no new input event, as an accessibility tool's Press makes, after another program
// copied; weston also one under the selection's own event), and answers any other with the
// new selection, to the window that has the keyboard focus. Qt still counts a refused write
// as the clipboard's content, and would hand it to a read; it is dropped, so that a read gets
// what the compositor offers.
bool clipboardWrite(ClipboardContent content);

// A modal box with the prompt, the title, an OK button only and no icon; returns when the user
// dismisses it.
void messageBox(QWidget* parent, const QString& prompt, const QString& title);

// Shows the busy pointer over the whole application while it lives.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace brelix::ui
