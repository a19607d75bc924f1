// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Writes the page's form from the window's table of controls (form/control_table.h), at build
// time: the markup of its controls, and the style that gives each its desktop place, size,
// font and colour in CSS pixels. page.html and page.css take them in (assemble_page.py); what
// no table of twips gives, the touch layout above all, stays written in page.css.
//
//   form_page MARKUP_OUT STYLE_OUT CAPTION_OUT
//
// CAPTION_OUT gets the window's caption, escaped for the markup: the page's title and its form's
// name.
//
// The markup lists the controls in their reading order, which is the tab order of those that
// take the focus. Each frame stands in as many parts as the order needs, all at the frame's
// place; the first part carries the frame's id and size.

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "form/control_table.h"
#include "settings/key_settings.h"

namespace brelix::web {
namespace {

using form::ControlKind;
using form::ControlRow;

// The page's check box is drawn 13 CSS pixels square, centred in the window's place for it.
constexpr int kPageCheckBox = 13;

std::string pixels(int twips) {
  return std::to_string(form::twipsToPixels(twips)) + "px";
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The table's texts are ASCII, CR LF for a line break: the page's text areas take LF.
std::string pageText(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit == u'\r') continue;
    out += static_cast<char>(unit);
  }
  return out;
}

std::string initialText(const ControlRow& row) {
  if (row.name == "Grok") return BRELIX_DEFAULT_GROUP_KEY;
  if (row.name == "Kod") return BRELIX_DEFAULT_DAY_KEY;
  return pageText(row.text);
}

// The label that names `row`, or none.
const ControlRow* labelOf(const ControlRow& row) {
  for (const ControlRow& label : form::kControls) {
    if (label.buddy == row.name) return &label;
  }
  return nullptr;
}

std::string labelledBy(const ControlRow& row) {
  const ControlRow* label = labelOf(row);
  return label ? " aria-labelledby=\"" + std::string(label->name) + "\"" : "";
}

// No key or message box lets a phone's keyboard correct, capitalise, suggest or learn its text.
constexpr std::string_view kNoKeyboardHelp =
    " autocomplete=\"off\" autocorrect=\"off\" autocapitalize=\"off\" spellcheck=\"false\" "
    "writingsuggestions=\"false\"";

std::string element(const ControlRow& row) {
  const std::string id = std::string(row.name);
  const std::string disabled = row.enabled ? "" : " disabled";
  const std::string checked = row.checked ? " checked" : "";
  switch (row.kind) {
    case ControlKind::kTitle:
      return "<h1 id=\"Title\"><span id=\"" + id +
             "\" class=\"label\" role=\"button\" tabindex=\"-1\" aria-keyshortcuts=\"F1\">" +
             escaped(row.caption) + "</span></h1>";
    case ControlKind::kLabel: {
      std::string classes = "label";
      if (row.place.width != 0) classes += " wrap";
      if (!row.enabled) classes += " disabled";
      return "<span id=\"" + id + "\" class=\"" + classes + "\">" + escaped(row.caption) +
             "</span>";
    }
    case ControlKind::kLineBox:
    case ControlKind::kKeyBox:
      return "<input id=\"" + id + "\" type=\"text\" value=\"" + escaped(initialText(row)) + "\"" +
             disabled + labelledBy(row) + std::string(kNoKeyboardHelp) + ">";
    case ControlKind::kTextBox:
      return "<textarea id=\"" + id + "\"" + labelledBy(row) + std::string(kNoKeyboardHelp) + ">" +
             escaped(initialText(row)) + "</textarea>";
    case ControlKind::kButton:
      return "<button id=\"" + id + "\" type=\"button\">" + escaped(row.caption) + "</button>";
    case ControlKind::kCheckBox:
      if (row.caption.empty()) {
        return "<input id=\"" + id + "\" type=\"checkbox\"" + checked + labelledBy(row) + ">";
      }
      return "<label id=\"" + id + "Caption\" class=\"label\"><input id=\"" + id +
             "\" type=\"checkbox\"" + checked + ">" + escaped(row.caption) + "</label>";
    case ControlKind::kLine:
      return "<hr id=\"" + id + "\">";
    case ControlKind::kFrame:
      break;
  }
  return {};
}

std::string markup() {
  std::map<int, const ControlRow*> byOrder;
  for (const ControlRow& row : form::kControls) {
    if (row.kind != ControlKind::kFrame) byOrder[row.order] = &row;
  }
  std::string out;
  std::map<std::string_view, bool> started;
  std::string_view frame;
  for (const auto& [order, row] : byOrder) {
    if (row->frame != frame) {
      if (!frame.empty()) out += "  </div>\n";
      frame = row->frame;
      const std::string part = "in-" + std::string(frame);
      out += started[frame]
                 ? "  <div class=\"frame " + part + " rest\">\n"
                 : "  <div id=\"" + std::string(frame) + "\" class=\"frame " + part + "\">\n";
      started[frame] = true;
    }
    out += "    " + element(*row) + "\n";
  }
  if (!frame.empty()) out += "  </div>\n";
  return out;
}

std::string fontOf(const form::Font& font) {
  static const std::map<std::string_view, std::string_view> kFaces = {
      {"Arial", "var(--sans)"},
      {"MS Sans Serif", "var(--dialog-sans)"},
      {"Times New Roman", "var(--serif)"},
      {"MS Serif", "var(--ms-serif)"},
      {"Courier New", "var(--mono)"},
      {"Arial Narrow", "var(--narrow)"},
  };
  if (font.family.empty()) return {};
  char points[32];
  std::snprintf(points, sizeof points, "%gpt ", font.points);
  std::string out = " font: ";
  if (font.italic) out += "italic ";
  if (font.bold) out += "bold ";
  out += points + std::string(kFaces.at(font.family)) + ";";
  if (font.family == "Arial Narrow") out += " font-stretch: condensed;";
  return out;
}

std::string colourOf(const ControlRow& row) {
  if (row.colour == form::kFormColour) return {};
  char colour[32];
  std::snprintf(colour, sizeof colour, " color: #%06x;", static_cast<unsigned>(row.colour));
  return colour;
}

std::string rule(std::string_view selector, const std::string& declarations) {
  return std::string(selector) + " {" + declarations + " }\n";
}

std::string placeOf(const ControlRow& row) {
  const form::Twips& at = row.place;
  std::string out = " left: " + pixels(at.left) + "; top: " + pixels(at.top) + ";";
  if (at.width != 0) out += " width: " + pixels(at.width) + ";";
  if (at.height != 0) out += " height: " + pixels(at.height) + ";";
  return out;
}

std::string style(const ControlRow& row) {
  const std::string id = "#" + std::string(row.name);
  const form::Twips& at = row.place;
  switch (row.kind) {
    case ControlKind::kFrame:
      return rule(".in-" + std::string(row.name),
                  " left: " + pixels(at.left) + "; top: " + pixels(at.top) + ";") +
             rule(id, " width: " + pixels(at.width) + "; height: " + pixels(at.height) + ";");
    case ControlKind::kTitle:
      // The heading holds the title and nothing else: the title's place is the heading's.
      return rule("#Title", " left: " + pixels(at.left) + "; top: " + pixels(at.top) + ";") +
             rule(id, fontOf(row.font) + colourOf(row));
    case ControlKind::kLine: {
      // From the first pixel to the last that the line covers.
      const int left = form::twipsToPixels(at.left);
      const int width = form::twipsToPixels(at.left + at.width) - left + 1;
      return rule(id, " left: " + pixels(at.left) + "; top: " + pixels(at.top) +
                          "; width: " + std::to_string(width) + "px;");
    }
    case ControlKind::kCheckBox:
      if (row.caption.empty()) {
        const auto centred = [](int start, int size) {
          return std::to_string(form::twipsToPixels(start) +
                                (form::twipsToPixels(size) - kPageCheckBox) / 2) +
                 "px";
        };
        return rule(id, " left: " + centred(at.left, at.width) +
                            "; top: " + centred(at.top, at.height) + ";");
      }
      return rule(id + "Caption", placeOf(row) + fontOf(row.font) + colourOf(row));
    default:
      return rule(id, placeOf(row) + fontOf(row.font) + colourOf(row));
  }
}

std::string styles() {
  std::string out = rule("#Fit, #Form1", " width: " + pixels(form::kFormWidth) +
                                             "; height: " + pixels(form::kFormHeight) + ";");
  for (const ControlRow& row : form::kControls) out += style(row);
  return out;
}

bool write(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace
}  // namespace brelix::web

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: form_page MARKUP_OUT STYLE_OUT CAPTION_OUT\n", stderr);
    return 2;
  }
  if (!brelix::web::write(argv[1], brelix::web::markup()) ||
      !brelix::web::write(argv[2], brelix::web::styles()) ||
      !brelix::web::write(argv[3], brelix::web::escaped(brelix::form::kFormCaption))) {
    std::perror("form_page");
    return 1;
  }
  return 0;
}
