// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Every control of Form1 with its fixed data: what it is, where it stands in twips, its caption
// or initial text, its font and colour, its place in the reading and tab order and what it does.
// Both faces build from this one table: the window makes its widgets from it (ui/form1.cpp), and
// the page's build writes the form's markup and its desktop places from it (web/form_page.cpp), so
// that an edit here reaches both.
//
// The order of the rows is the window's order of creation, which is also the order in which its
// overlapping controls stack (a later one over an earlier one).
//
// Example: control("Command1").caption == "Encript", control("Command1").place.left == 2160.

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace brelix::form {

enum class ControlKind {
  kFrame,    // a panel that holds controls
  kTitle,    // the form's title: a label that clicks, and F1 clicks it
  kLabel,    // a caption; with a buddy, the name of that control
  kLineBox,  // a one-line text box
  kKeyBox,   // a one-line box that derives its key when it loses the focus
  kTextBox,  // a multi-line text box
  kButton,
  kCheckBox,  // with a caption of its own, or named by the label that has it as its buddy
  kLine,      // a horizontal rule
};

// In twips, within the control's frame. A label with no width sizes itself to its caption; a
// line's height is none, and its width reaches to the last twip it covers.
struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// An empty family is the form's own font.
struct Font {
  std::string_view family{};
  double points = 0;
  bool bold = false;
  bool italic = false;
};

inline constexpr Font kFormFont{"MS Sans Serif", 8.25};
inline constexpr std::int32_t kFormColour = -1;  // the caption's colour is the form's

struct ControlRow {
  std::string_view name{};  // the window's object name, the page's element id
  ControlKind kind{};
  // Its place in the reading order, 1 first, or 0 for a frame. The page writes its elements in
  // this order, and over the controls that take the focus it is the tab order of both faces.
  int order = 0;
  std::string_view frame{};    // the frame it stands in, or empty for one on the form itself
  std::string_view caption{};  // UTF-8, "&" as itself
  // A box's initial text, line breaks as CR LF. Empty for the key boxes, which start with the
  // initial keys (settings/key_settings.h).
  std::u16string_view text{};
  Twips place{};
  Font font{};
  std::int32_t colour = kFormColour;  // 0xRRGGBB
  std::string_view buddy{};           // for a label: the control it names
  bool enabled = true;
  bool checked = false;
  // What the control does, one sentence that assistive technology reads after its name and
  // role; empty for a control that needs none (its caption says it).
  std::string_view description{};
};

// The form's client area, in twips.
inline constexpr int kFormWidth = 6840;
inline constexpr int kFormHeight = 4488;

// Layout values are in twips: 1/1440 inch, 15 twips per pixel at 96 dpi, rounded to the nearest
// pixel. The window's device-independent pixels and the page's CSS pixels are both these.
constexpr int twipsToPixels(int twips) {
  return (twips * 2 + 15) / 30;
}

inline constexpr std::string_view kFormCaption = "Brelix - Cypher Text encription & decription";

// The light face of a classic desktop: window, panels, labels and buttons.
inline constexpr std::int32_t kButtonFace = 0xF0F0F0;

inline constexpr std::int32_t kNavy = 0x000080;

inline constexpr ControlRow kControls[] = {
    {.name = "Frame1", .kind = ControlKind::kFrame, .place = {30, 0, 2175, 4455}},
    {.name = "Label10",
     .kind = ControlKind::kTitle,
     .order = 1,
     .frame = "Frame1",
     .caption = "Brelix",
     .place = {180, 240},
     .font = {"MS Serif", 12, true},
     .colour = 0xFF00FF,
     .description = "Shows the about message. Shortcut: F1."},
    {.name = "Label11",
     .kind = ControlKind::kLabel,
     .order = 2,
     .frame = "Frame1",
     .caption = "Ver 1.00",
     .place = {180, 540, 1995, 315},
     .font = {"Arial Narrow", 11.4, false, true},
     .colour = 0xFFFFFF},
    {.name = "Label5",
     .kind = ControlKind::kLabel,
     .order = 3,
     .frame = "Frame1",
     .caption = "PUK",
     .place = {165, 1080},
     .font = {"Arial", 11.4, true},
     .colour = kNavy,
     .buddy = "Puk",
     .enabled = false},
    {.name = "Puk",
     .kind = ControlKind::kLineBox,
     .order = 4,
     .frame = "Frame1",
     .text = u"PPK f(PIK):",
     .place = {780, 1035, 1275, 270},
     .font = {"Arial", 9},
     .enabled = false,
     .description = "Public key. Not in use."},
    {.name = "Label4",
     .kind = ControlKind::kLabel,
     .order = 5,
     .frame = "Frame1",
     .caption = "PIK",
     .place = {195, 1560},
     .font = {"Arial", 11.4, true},
     .colour = kNavy,
     .buddy = "Pik",
     .enabled = false},
    {.name = "Pik",
     .kind = ControlKind::kLineBox,
     .order = 6,
     .frame = "Frame1",
     .text = u"Pink~Dusk",
     .place = {780, 1500, 1275, 285},
     .enabled = false,
     .description = "Private key. Not in use."},
    {.name = "PP_key",
     .kind = ControlKind::kCheckBox,
     .order = 15,
     .frame = "Frame1",
     .place = {360, 2040, 255, 255},
     .description = "Always off: Brelix has no private or public key mode."},
    {.name = "Label8",
     .kind = ControlKind::kLabel,
     .order = 16,
     .frame = "Frame1",
     .caption = "Use Private Key / Public Key",
     .place = {660, 1980, 1452, 432},
     .font = {"Arial", 7.8},
     .buddy = "PP_key",
     .enabled = false},
    {.name = "Line1",
     .kind = ControlKind::kLine,
     .order = 17,
     .frame = "Frame1",
     .place = {360, 2520, 1680, 0}},
    {.name = "GK_key",
     .kind = ControlKind::kCheckBox,
     .order = 18,
     .frame = "Frame1",
     .place = {360, 2760, 255, 255},
     .checked = true,
     .description = "Always on: the group key and the key of the day are always used."},
    {.name = "Label9",
     .kind = ControlKind::kLabel,
     .order = 19,
     .frame = "Frame1",
     .caption = "Use Group Key & Key of the Day",
     .place = {660, 2700, 1452, 432},
     .font = {"Arial", 7.8},
     .buddy = "GK_key"},
    {.name = "Label6",
     .kind = ControlKind::kLabel,
     .order = 20,
     .frame = "Frame1",
     .caption = "GROK",
     .place = {120, 3240},
     .font = {"Arial", 11.4, true},
     .colour = kNavy,
     .buddy = "Grok"},
    {.name = "Grok",
     .kind = ControlKind::kKeyBox,
     .order = 21,
     .frame = "Frame1",
     .place = {960, 3240, 1095, 285},
     .description = "The group key, shared with your correspondents."},
    {.name = "Label7",
     .kind = ControlKind::kLabel,
     .order = 22,
     .frame = "Frame1",
     .caption = "KOD",
     .place = {240, 3720},
     .font = {"Arial", 11.4, true},
     .colour = kNavy,
     .buddy = "Kod"},
    {.name = "Kod",
     .kind = ControlKind::kKeyBox,
     .order = 23,
     .frame = "Frame1",
     .place = {960, 3720, 1095, 285},
     .description = "The key of the day, shared with your correspondents."},

    {.name = "Frame2", .kind = ControlKind::kFrame, .place = {2160, 0, 4660, 4455}},
    {.name = "Label1",
     .kind = ControlKind::kLabel,
     .order = 7,
     .frame = "Frame2",
     .caption = "Out Going Message",
     .place = {120, 120},
     .font = {"Arial", 8.4},
     .buddy = "SrcMsg"},
    {.name = "Command5",
     .kind = ControlKind::kButton,
     .order = 26,
     .frame = "Frame2",
     .caption = "New",
     .place = {3360, 140, 735, 225},
     .font = {"Times New Roman", 9},
     .description = "Empties the outgoing message."},
    {.name = "SrcMsg",
     .kind = ControlKind::kTextBox,
     .order = 8,
     .frame = "Frame2",
     .text = u"Enter your message here.\r\n",
     .place = {120, 360, 4400, 1045},
     .description = "The message to encipher."},
    {.name = "Label2",
     .kind = ControlKind::kLabel,
     .order = 9,
     .frame = "Frame2",
     .caption = "Cypher Text",
     .place = {120, 1560},
     .font = {"Arial", 8.4},
     .buddy = "Cypher"},
    {.name = "Command3",
     .kind = ControlKind::kButton,
     .order = 24,
     .frame = "Frame2",
     .caption = "Paste",
     .place = {1260, 1575, 615, 225},
     .font = {"Times New Roman", 9},
     .description = "Replaces the cipher text with the clipboard's text."},
    {.name = "Command1",
     .kind = ControlKind::kButton,
     .order = 13,
     .frame = "Frame2",
     .caption = "Encript",
     .place = {2160, 1445, 975, 360},
     .font = {"MS Sans Serif", 9.6, true},
     .description = "Enciphers the outgoing message into the cipher text box."},
    {.name = "Command4",
     .kind = ControlKind::kButton,
     .order = 25,
     .frame = "Frame2",
     .caption = "Copy",
     .place = {3360, 1575, 615, 225},
     .font = {"Times New Roman", 9},
     .description = "Copies the whole cipher text to the clipboard."},
    {.name = "Cypher",
     .kind = ControlKind::kTextBox,
     .order = 10,
     .frame = "Frame2",
     .text = u"Copy out going cypher text from here ande\r\n"
             u"               \r\n"
             u" Paste cypher text to be decoded to here\r\n",
     .place = {120, 1800, 4400, 1045},
     .font = {"Courier New", 8.4},
     .description = "The cipher text: Encript writes it here, and Decript reads it from here."},
    {.name = "Command2",
     .kind = ControlKind::kButton,
     .order = 14,
     .frame = "Frame2",
     .caption = "Decript",
     .place = {2160, 2885, 975, 360},
     .font = {"MS Sans Serif", 9.6, true},
     .description = "Deciphers the cipher text into the incoming message box."},
    {.name = "Label3",
     .kind = ControlKind::kLabel,
     .order = 11,
     .frame = "Frame2",
     .caption = "In Coming Message",
     .place = {120, 3000, 1752, 192},
     .font = {"Arial", 7.8},
     .buddy = "InMsg"},
    {.name = "Web",
     .kind = ControlKind::kCheckBox,
     .order = 27,
     .frame = "Frame2",
     .caption = "Web Fix",
     .place = {3360, 3000, 1212, 192},
     .font = {"Arial", 7.8},
     .checked = true,
     .description = "Drops every space from the cipher text before deciphering."},
    {.name = "InMsg",
     .kind = ControlKind::kTextBox,
     .order = 12,
     .frame = "Frame2",
     .text = u"View decoded messages here.\r\n",
     .place = {120, 3240, 4400, 1045},
     .description = "The message deciphered from the cipher text."},
};

// Whether Tab reaches the control: an enabled box, button or check box.
constexpr bool takesFocus(const ControlRow& row) {
  switch (row.kind) {
    case ControlKind::kLineBox:
    case ControlKind::kKeyBox:
    case ControlKind::kTextBox:
    case ControlKind::kButton:
    case ControlKind::kCheckBox:
      return row.enabled;
    case ControlKind::kFrame:
    case ControlKind::kTitle:
    case ControlKind::kLabel:
    case ControlKind::kLine:
      break;
  }
  return false;
}

// The row of the control named `name`. REQUIRES: the table has it.
constexpr const ControlRow& control(std::string_view name) {
  for (const ControlRow& row : kControls) {
    if (row.name == name) return row;
  }
  std::abort();  // at compile time, an error: the name is not in the table
}

// The description of the control named `control`, or an empty text when it has none.
// Example: description("Command1") == "Enciphers the outgoing message into the cipher text box."
constexpr std::string_view description(std::string_view name) {
  for (const ControlRow& row : kControls) {
    if (row.name == name) return row.description;
  }
  return {};
}

}  // namespace brelix::form
