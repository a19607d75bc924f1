// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "form/form_model.h"

#include <utility>

#include "cipher/result.h"
#include "message/pipeline.h"

namespace brelix::form {
namespace {

Reply focusOn(Control control) {
  Reply reply;
  reply.focus = control;
  return reply;
}

Reply selectAllIn(Box box) {
  Reply reply;
  reply.selectAll = box;
  return reply;
}

Reply setCheck(CheckBox box, int value) {
  Reply reply;
  reply.check = CheckValue{box, value};
  return reply;
}

// Both replies' boxes and messages, as one handler that ran the two in turn would give them.
void merge(Reply& into, Reply&& from) {
  into.rewritten |= from.rewritten;
  for (Message& message : from.messages) into.messages.push_back(std::move(message));
  if (from.refusedKey) into.refusedKey = from.refusedKey;
}

// The key box whose key `error` refuses; none for an error that is not about one key.
std::optional<Box> keyBoxOf(CipherError error) {
  switch (error) {
    case CipherError::kGroupKeyTooLong:
      return Box::Grok;
    case CipherError::kDayKeyTooLong:
      return Box::Kod;
    case CipherError::kCharacterOutsideAlphabet:
    case CipherError::kAlphabetNotDerived:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::string_view name(Box box) {
  static constexpr std::string_view kNames[] = {"SrcMsg", "Cypher", "InMsg", "Grok", "Kod"};
  return kNames[static_cast<std::size_t>(box)];
}

std::string_view name(Control control) {
  static constexpr std::string_view kNames[] = {"SrcMsg", "Command1", "Command2"};
  return kNames[static_cast<std::size_t>(control)];
}

std::string_view name(CheckBox box) {
  return box == CheckBox::GK_key ? "GK_key" : "PP_key";
}

Reply FormModel::Form_Load(bool pointerHeld) {
  state_ = initCipherState();
  Reply reply = Grok_LostFocus(pointerHeld);
  merge(reply, Kod_LostFocus(pointerHeld));
  merge(reply, rewrite(Box::SrcMsg, std::u16string(kStartMessage)));
  return reply;
}

Reply FormModel::Grok_LostFocus(bool pointerHeld) {
  return deriveKey(KeyRole::kGroup, pointerHeld);
}

Reply FormModel::Kod_LostFocus(bool pointerHeld) {
  return deriveKey(KeyRole::kDay, pointerHeld);
}

Reply FormModel::deriveKey(KeyRole role, bool pointerHeld) {
  const Box box = role == KeyRole::kGroup ? Box::Grok : Box::Kod;
  Result<DerivedKey> derived = deriveKeyedAlphabet(state_, role, text(box));
  if (!derived.ok()) {
    if (!pointerHeld) return refuse(derived.error());
    deferredRefusal_ = derived.error();
    return {};
  }
  applyDerivedKey(state_, role, derived.value());
  if (derived.value().boxText == text(box)) return {};
  return rewrite(box, std::move(derived.value().boxText));
}

Reply FormModel::Command1_Click() {
  Result<EncryptedMessage> encrypted =
      EncryptMessage(state_, text(Box::SrcMsg), text(Box::Grok), text(Box::Kod));
  if (!encrypted.ok()) return refuse(encrypted.error());
  Reply reply;
  if (encrypted.value().editedMessage != text(Box::SrcMsg)) {
    reply = rewrite(Box::SrcMsg, std::move(encrypted.value().editedMessage));
  }
  merge(reply, rewrite(Box::Cypher, std::move(encrypted.value().cipherText)));
  return reply;
}

Reply FormModel::Command2_Click(bool webFix) {
  Result<std::u16string> message =
      DecryptMessage(state_, text(Box::Cypher), webFix, text(Box::Grok), text(Box::Kod));
  if (!message.ok()) return refuse(message.error());
  return rewrite(Box::InMsg, std::move(message.value()));
}

Reply FormModel::Command3_Click(std::optional<std::u16string> clipboardText, bool partLeftOut) {
  Reply reply = rewrite(Box::Cypher, std::move(clipboardText).value_or(std::u16string()));
  reply.focus = Control::Command2;
  if (partLeftOut) {
    reply.messages.push_back({std::string(kPartLeftOutPrompt), std::string(kMessageBoxTitle)});
  }
  return reply;
}

Reply FormModel::Command4_Click() const {
  Reply reply = focusOn(Control::Command1);
  reply.clipboard = text(Box::Cypher);
  return reply;
}

Reply FormModel::Command5_Click() {
  Reply reply = rewrite(Box::SrcMsg, std::u16string());
  reply.focus = Control::SrcMsg;
  return reply;
}

Reply FormModel::Cypher_Click() const {
  return selectAllIn(Box::Cypher);
}

Reply FormModel::InMsg_DblClick() const {
  return selectAllIn(Box::InMsg);
}

Reply FormModel::InMsg_KeyUp(int KeyCode, int Shift) const {
  constexpr int kKeyA = 65;
  constexpr int kCtrlOnly = 2;
  if (KeyCode == kKeyA && Shift == kCtrlOnly) return selectAllIn(Box::InMsg);
  return {};
}

Reply FormModel::GK_key_Click(int /*Index*/) const {
  return setCheck(CheckBox::GK_key, 1);
}

Reply FormModel::PP_key_Click(int /*Index*/) const {
  return setCheck(CheckBox::PP_key, 0);
}

Reply FormModel::Label10_Click() const {
  Reply reply;
  reply.messages.push_back({std::string(kAboutPrompt), std::string(kMessageBoxTitle)});
  return reply;
}

Reply FormModel::showDeferredRefusal() {
  if (!deferredRefusal_) return {};
  return refuse(*deferredRefusal_);
}

Reply FormModel::refuse(CipherError error) {
  // Told now, so a refusal still waiting for a release has nothing left to tell.
  deferredRefusal_.reset();
  Reply reply;
  reply.messages.push_back({std::string(errorMessage(error)), std::string(kMessageBoxTitle)});
  reply.refusedKey = keyBoxOf(error);
  return reply;
}

Reply FormModel::rewrite(Box box, std::u16string text) {
  texts_[index(box)] = std::move(text);
  Reply reply;
  reply.rewritten.set(index(box));
  return reply;
}

}  // namespace brelix::form
