// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Form1 without a toolkit: the texts of its five boxes, its cipher state, and every handler of
// the window as an operation on those texts that answers with what the face must show.
//
// Two faces bind it: the Qt window (ui/form1.*) and the page (web/engine_binding.cpp with
// web/page.js). Before a handler that reads texts (Form_Load, the focus-loss handlers, Encript,
// Decript and Copy) a face hands the model every box text that changed since the model last had
// it (setText), a text it was told to write included, since a box may show a text otherwise
// than given. Then it carries out the Reply: it writes the boxes named there from
// text(), offers the clipboard text, moves the focus, selects, sets the check box, shows the
// message boxes and hands the focus back to a refused key box, in that order. What a face's
// platform does on its own (clipboard formats and permissions, modal boxes, the busy pointer, its
// tab order) stays with the face.
//
// Example: with Grok empty, Form_Load(false) puts u" - - - " into Grok and u"Enter your message
// here." into SrcMsg, and its Reply names both among the rewritten boxes; Command5_Click() then
// empties SrcMsg and moves the focus to Control::SrcMsg.

#include <bitset>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/alphabet.h"
#include "cipher/key_role.h"
#include "cipher/result.h"

namespace brelix::form {

// The boxes whose texts the model holds.
enum class Box { SrcMsg, Cypher, InMsg, Grok, Kod };
inline constexpr Box kBoxes[] = {Box::SrcMsg, Box::Cypher, Box::InMsg, Box::Grok, Box::Kod};
inline constexpr std::size_t kBoxCount = std::size(kBoxes);

// The controls that a handler moves the focus to.
enum class Control { SrcMsg, Command1, Command2 };

// The two key-mode check boxes, whose values the handlers set.
enum class CheckBox { GK_key, PP_key };

// The control's name in both faces (the window's object name, the page's element id).
// Example: name(Box::Grok) == "Grok", name(Control::Command2) == "Command2".
std::string_view name(Box box);
std::string_view name(Control control);
std::string_view name(CheckBox box);

inline constexpr std::string_view kMessageBoxTitle = "Brelix MessageBox";
inline constexpr std::u16string_view kStartMessage = u"Enter your message here.";
inline constexpr std::string_view kAboutPrompt = "Thank You for using Brelix";
inline constexpr std::string_view kPartLeftOutPrompt =
    "Part of the clipboard's text was left out: the clipboard handed it over only up to a NUL "
    "character. Copy it again from a program that offers it as UTF-8.";
// A Wayland compositor can refuse a window the clipboard, as it does a Copy pressed by an
// accessibility tool, which brings no new input event: the face then says so, and keeps going.
inline constexpr std::string_view kCopyRefusedPrompt =
    "The cipher text did not reach the clipboard; press Copy again.";

// A modal box with an OK button only and no icon. UTF-8.
struct Message {
  std::string prompt;
  std::string title;
  bool operator==(const Message&) const = default;
};

struct CheckValue {
  CheckBox box;
  int value;  // 0 unchecked, 1 checked
  bool operator==(const CheckValue&) const = default;
};

// What a handler decided, for the face to carry out in the order of the fields.
struct Reply {
  // The boxes whose text the handler replaced: the face shows text(box) in each. A box whose
  // text stays is not named, so that it keeps its caret and its undo history.
  std::bitset<kBoxCount> rewritten;
  // Replaces the clipboard's whole content: this text as plain text and, the very same
  // characters with no header or markup, as rich text.
  std::optional<std::u16string> clipboard;
  std::optional<Control> focus;  // none: the focus stays where it is
  std::optional<Box> selectAll;  // the whole text of that box selected
  std::optional<CheckValue> check;
  std::vector<Message> messages;  // shown one after another, each waiting for its OK
  // The key box whose key a message refuses: once the user has closed the last message, the
  // face gives it the focus with its whole text selected, so that the key can be mended at
  // once. Of two refusals in one reply, the later one's box.
  std::optional<Box> refusedKey;

  bool rewrote(Box box) const { return rewritten.test(static_cast<std::size_t>(box)); }
  bool operator==(const Reply&) const = default;
};

class FormModel {
 public:
  // Every box empty and no keyed alphabet: Form_Load makes the form ready.
  FormModel() = default;

  const std::u16string& text(Box box) const { return texts_[index(box)]; }
  // What the face's box holds now, line breaks as CR LF.
  void setText(Box box, std::u16string text) { texts_[index(box)] = std::move(text); }

  // `pointerHeld`, here and in the focus-loss handlers: a mouse button or a touch that may have
  // moved the focus is still down. A key refused then waits for the release (showDeferredRefusal):
  // a modal box opened during the press would take its click from the pressed control.

  // Start-up, with the key boxes holding the initial keys: the cipher state initialised, then
  // Grok_LostFocus and Kod_LostFocus, then SrcMsg set to kStartMessage.
  Reply Form_Load(bool pointerHeld);

  // The key box's keyed alphabet derived again, from its text or, when it is empty, from the
  // fill-in text, which the box receives. A refused key (too long) changes neither the box nor
  // the cipher state and is told: at once, or after the release when `pointerHeld`.
  Reply Grok_LostFocus(bool pointerHeld);
  Reply Kod_LostFocus(bool pointerHeld);

  // Encript: Cypher gets the cipher text of SrcMsg, and SrcMsg its edited form when the
  // pipeline edited it. A refused key changes no text and is told.
  // REQUIRES: Form_Load has run, and each key box has lost the focus since it was last edited.
  Reply Command1_Click();
  // Decript: InMsg gets the message deciphered from Cypher, `webFix` being the check box Web.
  // REQUIRES and refusals as Command1_Click.
  Reply Command2_Click(bool webFix);
  // Paste: Cypher replaced by the clipboard's plain text, or emptied when it holds none; the
  // focus on Decript. `partLeftOut`: the face could read only part of the clipboard's text,
  // which the user is then told (kPartLeftOutPrompt) rather than left to find out.
  Reply Command3_Click(std::optional<std::u16string> clipboardText, bool partLeftOut = false);
  // Copy: the whole of Cypher offered to the clipboard; the focus on Encript.
  Reply Command4_Click() const;
  // New: SrcMsg emptied; the focus in SrcMsg.
  Reply Command5_Click();
  // Select-all in Cypher on every click in it, in InMsg on a double-click, and in InMsg on the
  // release of the A key (KeyCode 65) with Ctrl as the only modifier (Shift mask exactly 2).
  Reply Cypher_Click() const;
  Reply InMsg_DblClick() const;
  Reply InMsg_KeyUp(int KeyCode, int Shift) const;
  // The key-mode check boxes keep their states: GK_key checked, PP_key unchecked.
  Reply GK_key_Click(int Index) const;
  Reply PP_key_Click(int Index) const;
  // The about message.
  Reply Label10_Click() const;

  // A refusal waits for the release of the pointer. The face calls showDeferredRefusal once the
  // click that the release completes has run.
  bool hasDeferredRefusal() const { return deferredRefusal_.has_value(); }
  // The waiting refusal, unless a refusal told since made it needless.
  Reply showDeferredRefusal();

  // The cipher state as the handlers left it.
  const CipherState& state() const { return state_; }

 private:
  static std::size_t index(Box box) { return static_cast<std::size_t>(box); }
  Reply deriveKey(KeyRole role, bool pointerHeld);
  Reply refuse(CipherError error);
  Reply rewrite(Box box, std::u16string text);

  std::u16string texts_[kBoxCount];
  CipherState state_;
  std::optional<CipherError> deferredRefusal_;
};

}  // namespace brelix::form
