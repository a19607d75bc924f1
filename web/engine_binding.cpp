// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The form model of form/ as the page calls it: the same handlers as the window's, under the
// same names, over texts held here, one per box of the window.
//
// Texts cross between JavaScript and WebAssembly as arrays of 16-bit units, written and read by
// the page through typed-array views of the buffers below. A JavaScript string is a sequence of
// 16-bit units too, so every character, a lone surrogate half included, reaches the engine as it
// reaches it from the window's boxes. (embind's own std::u16string conversion decodes with
// TextDecoder, which turns lone surrogates into U+FFFD.)
//
// Line breaks here are CR LF, as the engine wants them; the page translates its text areas' LF.
//
// Each handler returns its reply as a plain object that names the controls by their element
// ids: {rewritten: ['SrcMsg', ...], clipboard: true when clipboardText() is to be offered,
// focus: id or null, selectAll: id or null, check: {id, value} or null,
// messages: [{prompt, title}, ...], refusedKey: the id of the key box a message refuses, or null}.
// descriptions() gives [{id, text}, ...], what each control does (form/control_table.h).

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "form/control_table.h"
#include "form/form_model.h"

namespace brelix::web {
namespace {

using emscripten::val;
using form::Box;

// A view of `text`, valid until the next call into the engine (memory may grow).
val view(const std::u16string& text) {
  // embind has views of unsigned 16-bit numbers only; the units are only read and written on the
  // JavaScript side of the view.
  return val(emscripten::typed_memory_view(text.size(),
                                           reinterpret_cast<const std::uint16_t*>(text.data())));
}

val id(std::string_view name) {
  return val(std::string(name));
}

template <typename T>
val idOrNull(const std::optional<T>& control) {
  return control ? id(form::name(*control)) : val::null();
}

val descriptions() {
  val out = val::array();
  for (const form::ControlRow& row : form::kControls) {
    if (row.description.empty()) continue;
    val described = val::object();
    described.set("id", id(row.name));
    described.set("text", std::string(row.description));
    out.call<void>("push", described);
  }
  return out;
}

class PageForm {
 public:
  // The box's text as the model holds it.
  val text(Box box) const { return view(model_.text(box)); }

  // A buffer `length` units long, to fill through the view it returns before put or paste.
  // REQUIRES: the page fills the view before calling into the engine again.
  val incoming(std::size_t length) {
    incoming_.assign(length, u'\0');
    return view(incoming_);
  }
  // The incoming text becomes the box's text.
  void put(Box box) { model_.setText(box, std::move(incoming_)); }
  // What the last reply that had one offers to the clipboard.
  val clipboardText() const { return view(clipboard_); }

  val Form_Load(bool pointerHeld) { return reply(model_.Form_Load(pointerHeld)); }
  val Grok_LostFocus(bool pointerHeld) { return reply(model_.Grok_LostFocus(pointerHeld)); }
  val Kod_LostFocus(bool pointerHeld) { return reply(model_.Kod_LostFocus(pointerHeld)); }
  val Command1_Click() { return reply(model_.Command1_Click()); }
  val Command2_Click(bool webFix) { return reply(model_.Command2_Click(webFix)); }
  // Paste of the incoming text, which the clipboard gave.
  val Command3_Click() { return reply(model_.Command3_Click(std::move(incoming_))); }
  val Command4_Click() { return reply(model_.Command4_Click()); }
  val Command5_Click() { return reply(model_.Command5_Click()); }
  val Cypher_Click() { return reply(model_.Cypher_Click()); }
  val InMsg_DblClick() { return reply(model_.InMsg_DblClick()); }
  val InMsg_KeyUp(int KeyCode, int Shift) { return reply(model_.InMsg_KeyUp(KeyCode, Shift)); }
  val GK_key_Click(int Index) { return reply(model_.GK_key_Click(Index)); }
  val PP_key_Click(int Index) { return reply(model_.PP_key_Click(Index)); }
  val Label10_Click() { return reply(model_.Label10_Click()); }
  bool hasDeferredRefusal() const { return model_.hasDeferredRefusal(); }
  val showDeferredRefusal() { return reply(model_.showDeferredRefusal()); }

 private:
  val reply(form::Reply reply) {
    val out = val::object();
    val rewritten = val::array();
    for (Box box : form::kBoxes) {
      if (reply.rewrote(box)) rewritten.call<void>("push", id(form::name(box)));
    }
    out.set("rewritten", rewritten);
    if (reply.clipboard) clipboard_ = std::move(*reply.clipboard);
    out.set("clipboard", reply.clipboard.has_value());
    out.set("focus", idOrNull(reply.focus));
    out.set("selectAll", idOrNull(reply.selectAll));
    val check = val::null();
    if (reply.check) {
      check = val::object();
      check.set("id", id(form::name(reply.check->box)));
      check.set("value", reply.check->value);
    }
    out.set("check", check);
    val messages = val::array();
    for (const form::Message& message : reply.messages) {
      val shown = val::object();
      shown.set("prompt", message.prompt);
      shown.set("title", message.title);
      messages.call<void>("push", shown);
    }
    out.set("messages", messages);
    out.set("refusedKey", idOrNull(reply.refusedKey));
    return out;
  }

  form::FormModel model_;
  std::u16string incoming_;
  std::u16string clipboard_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(brelix_form) {
  emscripten::enum_<Box>("Box")
      .value("SrcMsg", Box::SrcMsg)
      .value("Cypher", Box::Cypher)
      .value("InMsg", Box::InMsg)
      .value("Grok", Box::Grok)
      .value("Kod", Box::Kod);
  emscripten::function("descriptions", &descriptions);
  emscripten::class_<PageForm>("PageForm")
      .constructor<>()
      .function("text", &PageForm::text)
      .function("incoming", &PageForm::incoming)
      .function("put", &PageForm::put)
      .function("clipboardText", &PageForm::clipboardText)
      .function("Form_Load", &PageForm::Form_Load)
      .function("Grok_LostFocus", &PageForm::Grok_LostFocus)
      .function("Kod_LostFocus", &PageForm::Kod_LostFocus)
      .function("Command1_Click", &PageForm::Command1_Click)
      .function("Command2_Click", &PageForm::Command2_Click)
      .function("Command3_Click", &PageForm::Command3_Click)
      .function("Command4_Click", &PageForm::Command4_Click)
      .function("Command5_Click", &PageForm::Command5_Click)
      .function("Cypher_Click", &PageForm::Cypher_Click)
      .function("InMsg_DblClick", &PageForm::InMsg_DblClick)
      .function("InMsg_KeyUp", &PageForm::InMsg_KeyUp)
      .function("GK_key_Click", &PageForm::GK_key_Click)
      .function("PP_key_Click", &PageForm::PP_key_Click)
      .function("Label10_Click", &PageForm::Label10_Click)
      .function("hasDeferredRefusal", &PageForm::hasDeferredRefusal)
      .function("showDeferredRefusal", &PageForm::showDeferredRefusal);
}

}  // namespace brelix::web
