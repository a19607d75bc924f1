// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// What each control of Form1 does, in one short sentence that assistive technology reads after
// the control's name and role. Both faces take them from here: the window as each widget's
// accessible description, the page as each element's aria-description. UTF-8.
//
// Example: description("Command1") == "Enciphers the outgoing message into the cipher text box."

#include <string_view>

namespace brelix::form {

struct ControlDescription {
  std::string_view control;  // the control's name in both faces
  std::string_view text;
};

inline constexpr ControlDescription kDescriptions[] = {
    {"Label10", "Shows the about message. Shortcut: F1."},
    {"Puk", "Public key. Not in use."},
    {"Pik", "Private key. Not in use."},
    {"PP_key", "Always off: Brelix has no private or public key mode."},
    {"GK_key", "Always on: the group key and the key of the day are always used."},
    {"Grok", "The group key, shared with your correspondents."},
    {"Kod", "The key of the day, shared with your correspondents."},
    {"SrcMsg", "The message to encipher."},
    {"Command5", "Empties the outgoing message."},
    {"Command3", "Replaces the cipher text with the clipboard's text."},
    {"Command1", "Enciphers the outgoing message into the cipher text box."},
    {"Command4", "Copies the whole cipher text to the clipboard."},
    {"Cypher", "The cipher text: Encript writes it here, and Decript reads it from here."},
    {"Command2", "Deciphers the cipher text into the incoming message box."},
    {"Web", "Drops every space from the cipher text before deciphering."},
    {"InMsg", "The message deciphered from the cipher text."},
};

// The description of the control named `control`, or an empty text when it has none.
constexpr std::string_view description(std::string_view control) {
  for (const ControlDescription& entry : kDescriptions) {
    if (entry.control == control) return entry.text;
  }
  return {};
}

}  // namespace brelix::form
