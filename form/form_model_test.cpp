// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The form's handlers as operations on texts: what each writes, where it sends the focus, what
// it tells, and when a refused key is told.

#include "form/form_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "testing/keyed_engine.h"

namespace brelix::form {

// A failed comparison shows the reply field by field.
void PrintTo(const Reply& reply, std::ostream* out) {
  *out << "{rewritten " << reply.rewritten.to_string() << ", clipboard "
       << (reply.clipboard ? std::to_string(reply.clipboard->size()) + " units" : "none")
       << ", focus " << (reply.focus ? name(*reply.focus) : "unchanged") << ", selectAll "
       << (reply.selectAll ? name(*reply.selectAll) : "none") << ", refusedKey "
       << (reply.refusedKey ? name(*reply.refusedKey) : "none") << ", check ";
  if (reply.check) {
    *out << name(reply.check->box) << "=" << reply.check->value;
  } else {
    *out << "none";
  }
  for (const Message& message : reply.messages) {
    *out << ", message \"" << message.prompt << "\" / \"" << message.title << "\"";
  }
  *out << "}";
}

namespace {

const std::u16string kGroupKey = u"Heron#2";
const std::u16string kDayKey = u"Fri; 08/6";
const std::u16string kTooLong(6000, u'~');  // weighted sum far beyond 2^31

Reply rewrote(std::initializer_list<Box> boxes) {
  Reply reply;
  for (Box box : boxes) reply.rewritten.set(static_cast<std::size_t>(box));
  return reply;
}

Reply told(std::string_view prompt) {
  Reply reply;
  reply.messages.push_back({std::string(prompt), "Brelix MessageBox"});
  return reply;
}

// The refusal of the key in `box`, whose box the face is to hand the focus back to.
Reply refused(CipherError error, Box box) {
  Reply reply = told(errorMessage(error));
  reply.refusedKey = box;
  return reply;
}

// A form after start-up with the given initial keys.
FormModel loadedForm(const std::u16string& groupKey = kGroupKey,
                     const std::u16string& dayKey = kDayKey) {
  FormModel form;
  form.setText(Box::Grok, groupKey);
  form.setText(Box::Kod, dayKey);
  EXPECT_TRUE(form.Form_Load(false).messages.empty());
  return form;
}

struct Texts {
  std::u16string SrcMsg, Cypher, InMsg, Grok, Kod;
  bool operator==(const Texts&) const = default;
};

Texts texts(const FormModel& form) {
  return {form.text(Box::SrcMsg), form.text(Box::Cypher), form.text(Box::InMsg),
          form.text(Box::Grok), form.text(Box::Kod)};
}

void setTexts(FormModel& form, const Texts& t) {
  form.setText(Box::SrcMsg, t.SrcMsg);
  form.setText(Box::Cypher, t.Cypher);
  form.setText(Box::InMsg, t.InMsg);
  form.setText(Box::Grok, t.Grok);
  form.setText(Box::Kod, t.Kod);
}

TEST(FormModelTest, startUpDerivesBothKeysWithTheFillInTextsAndSetsTheStartMessage) {
  const struct {
    std::u16string groupKey, dayKey;
    Reply reply;
  } cases[] = {
      {kGroupKey, kDayKey, rewrote({Box::SrcMsg})},
      {u"", kDayKey, rewrote({Box::SrcMsg, Box::Grok})},
      {kGroupKey, u"", rewrote({Box::SrcMsg, Box::Kod})},
      {u"", u"", rewrote({Box::SrcMsg, Box::Grok, Box::Kod})},
      {u"  ", u"\t", rewrote({Box::SrcMsg})},  // spaces are not empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.groupKey.begin(), c.groupKey.end()) + " / " +
                 std::string(c.dayKey.begin(), c.dayKey.end()));
    FormModel form;
    form.setText(Box::Grok, c.groupKey);
    form.setText(Box::Kod, c.dayKey);
    EXPECT_EQ(form.Form_Load(false), c.reply);
    const KeyedEngine engine(c.groupKey, c.dayKey);
    EXPECT_EQ(form.text(Box::Grok), engine.groupKey());
    EXPECT_EQ(form.text(Box::Kod), engine.dayKey());
    EXPECT_EQ(form.text(Box::SrcMsg), kStartMessage);
    EXPECT_EQ(form.state().GAS, engine.state().GAS);
    EXPECT_EQ(form.state().KAS, engine.state().KAS);
    EXPECT_EQ(form.state().NumA, kNumA);
  }
}

TEST(FormModelTest, aTooLongInitialKeyIsToldAtStartUpAndLeftUnderived) {
  FormModel form;
  form.setText(Box::Grok, kTooLong);
  form.setText(Box::Kod, u"");
  Reply expected = refused(CipherError::kGroupKeyTooLong, Box::Grok);
  expected.rewritten = rewrote({Box::SrcMsg, Box::Kod}).rewritten;
  EXPECT_EQ(form.Form_Load(false), expected);
  EXPECT_EQ(form.text(Box::Grok), kTooLong);
  EXPECT_EQ(form.text(Box::Kod), kDayKeyFillIn);
  EXPECT_TRUE(form.state().GAS.empty());
  // Until the box holds a key that derives, Encript and Decript refuse that key by name, so the
  // user learns which box to mend (and the face hands it the focus) rather than of a missing
  // alphabet.
  EXPECT_EQ(form.Command1_Click(), refused(CipherError::kGroupKeyTooLong, Box::Grok));
  EXPECT_EQ(form.Command2_Click(true), refused(CipherError::kGroupKeyTooLong, Box::Grok));
  form.setText(Box::Grok, u"Swift");
  EXPECT_EQ(form.Grok_LostFocus(false), Reply{});
  EXPECT_EQ(form.Command1_Click(), rewrote({Box::Cypher}));
}

TEST(FormModelTest, aKeyBoxLosingTheFocusDerivesItsAlphabetAgain) {
  const struct {
    Box box;
    std::u16string typed;
    Reply reply;
    std::u16string shown;  // the box's text afterwards
  } cases[] = {
      {Box::Grok, u"Swallow 7", {}, u"Swallow 7"},
      {Box::Kod, u"Tue; 22/12", {}, u"Tue; 22/12"},
      {Box::Grok, u"", rewrote({Box::Grok}), std::u16string(kGroupKeyFillIn)},
      {Box::Kod, u"", rewrote({Box::Kod}), std::u16string(kDayKeyFillIn)},
      {Box::Grok, u"Caf\u00E9 \u20AC5", {}, u"Caf\u00E9 \u20AC5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.box)) + " " + std::to_string(c.typed.size()));
    FormModel form = loadedForm();
    form.setText(c.box, c.typed);
    const Reply reply = c.box == Box::Grok ? form.Grok_LostFocus(false) : form.Kod_LostFocus(false);
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(form.text(c.box), c.shown);
    const KeyedEngine engine(form.text(Box::Grok), form.text(Box::Kod));
    EXPECT_EQ(form.state().GAS, engine.state().GAS);
    EXPECT_EQ(form.state().KAS, engine.state().KAS);
    // The next Encript runs under the new key.
    form.setText(Box::SrcMsg, u"Meet at noon");
    ASSERT_EQ(form.Command1_Click(), rewrote({Box::Cypher}));
    EXPECT_EQ(form.text(Box::Cypher), engine.cipherText(u"Meet at noon"));
    ASSERT_EQ(form.Command2_Click(true), rewrote({Box::InMsg}));
    EXPECT_EQ(form.text(Box::InMsg), u"Meet at noon\r\n");
  }
}

TEST(FormModelTest, aTooLongKeyIsRefusedAndChangesNothing) {
  for (const Box box : {Box::Grok, Box::Kod}) {
    SCOPED_TRACE(name(box));
    const CipherError error =
        box == Box::Grok ? CipherError::kGroupKeyTooLong : CipherError::kDayKeyTooLong;
    FormModel form = loadedForm();
    form.setText(Box::SrcMsg, u"Before the refusal.");
    ASSERT_EQ(form.Command1_Click(), rewrote({Box::Cypher}));
    const CipherState state = form.state();
    form.setText(box, kTooLong);
    const Texts before = texts(form);

    EXPECT_EQ(box == Box::Grok ? form.Grok_LostFocus(false) : form.Kod_LostFocus(false),
              refused(error, box));
    EXPECT_FALSE(form.hasDeferredRefusal());
    EXPECT_EQ(form.Command1_Click(), refused(error, box));
    EXPECT_EQ(form.Command2_Click(true), refused(error, box));
    EXPECT_EQ(texts(form), before);
    EXPECT_EQ(form.state().GAS, state.GAS);
    EXPECT_EQ(form.state().KAS, state.KAS);
  }
}

// Every refusal of a key names its box, which the face hands the focus back to with its text
// selected; a message that refuses no key names none. A handler that refuses both keys in turn
// names the later, whose message the user closes last.
TEST(FormModelTest, aRefusalNamesTheKeyBoxToMend) {
  const struct {
    const char* handler;
    bool groupTooLong;
    bool dayTooLong;
    std::function<Reply(FormModel&)> run;
    std::optional<Box> refusedKey;
    std::size_t messages;
  } cases[] = {
      {"Grok_LostFocus", true, false, [](FormModel& f) { return f.Grok_LostFocus(false); },
       Box::Grok, 1},
      {"Kod_LostFocus", false, true, [](FormModel& f) { return f.Kod_LostFocus(false); }, Box::Kod,
       1},
      {"Encript, the first key it refuses", true, true,
       [](FormModel& f) { return f.Command1_Click(); }, Box::Grok, 1},
      {"Decript, the day key", false, true, [](FormModel& f) { return f.Command2_Click(true); },
       Box::Kod, 1},
      {"Form_Load, both keys", true, true, [](FormModel& f) { return f.Form_Load(false); },
       Box::Kod, 2},
      {"Form_Load, the group key only", true, false,
       [](FormModel& f) { return f.Form_Load(false); }, Box::Grok, 1},
      {"the about message", true, true, [](FormModel& f) { return f.Label10_Click(); },
       std::nullopt, 1},
      {"Paste, part left out", true, true,
       [](FormModel& f) { return f.Command3_Click(u"x", true); }, std::nullopt, 1},
      {"Encript of good keys", false, false, [](FormModel& f) { return f.Command1_Click(); },
       std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler);
    FormModel form = loadedForm();
    if (c.groupTooLong) form.setText(Box::Grok, kTooLong);
    if (c.dayTooLong) form.setText(Box::Kod, kTooLong);
    const Reply reply = c.run(form);
    EXPECT_EQ(reply.refusedKey, c.refusedKey);
    EXPECT_EQ(reply.messages.size(), c.messages);
    // The refused box is handed back, not moved to: no handler that refuses moves the focus.
    if (c.refusedKey) {
      EXPECT_EQ(reply.focus, std::nullopt);
    }
  }
}

// A key refused while the press that took the focus is down is told after the click that the
// release completes, unless that click told it itself; and only once.
TEST(FormModelTest, aRefusalDuringAPressWaitsForTheClick) {
  const struct {
    const char* pressed;
    std::function<Reply(FormModel&)> click;
    bool clickTellsIt;
  } cases[] = {
      {"Encript", [](FormModel& f) { return f.Command1_Click(); }, true},
      {"Decript", [](FormModel& f) { return f.Command2_Click(true); }, true},
      {"Paste", [](FormModel& f) { return f.Command3_Click(u"pasted"); }, false},
      {"New", [](FormModel& f) { return f.Command5_Click(); }, false},
      {"the outgoing message", [](FormModel&) { return Reply{}; }, false},
  };
  const Reply refusal = refused(CipherError::kGroupKeyTooLong, Box::Grok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pressed);
    FormModel form = loadedForm();
    form.setText(Box::Grok, kTooLong);
    EXPECT_EQ(form.Grok_LostFocus(true), Reply{});
    EXPECT_TRUE(form.hasDeferredRefusal());

    const Reply clicked = c.click(form);
    EXPECT_EQ(clicked.messages, c.clickTellsIt ? refusal.messages : std::vector<Message>{});
    EXPECT_EQ(form.hasDeferredRefusal(), !c.clickTellsIt);
    EXPECT_EQ(form.showDeferredRefusal(), c.clickTellsIt ? Reply{} : refusal);
    EXPECT_FALSE(form.hasDeferredRefusal());
    EXPECT_EQ(form.showDeferredRefusal(), Reply{});
  }
}

TEST(FormModelTest, theLaterOfTwoRefusalsDuringPressesIsTheOneThatWaits) {
  FormModel form = loadedForm();
  form.setText(Box::Grok, kTooLong);
  form.setText(Box::Kod, kTooLong);
  EXPECT_EQ(form.Grok_LostFocus(true), Reply{});
  EXPECT_EQ(form.Kod_LostFocus(true), Reply{});
  EXPECT_EQ(form.showDeferredRefusal(), refused(CipherError::kDayKeyTooLong, Box::Kod));
}

TEST(FormModelTest, theHandlersWriteTheirBoxesAndMoveTheFocus) {
  const KeyedEngine engine(kGroupKey, kDayKey);
  const std::u16string message = u"Meet at noon\r\nby the bridge";
  std::u16string padded = engine.cipherText(message);
  padded.insert(5, u"  ");  // as a web form might pad it
  padded.insert(0, u" \r\n");
  const Texts start{message, padded, u"View decoded messages here.\r\n", kGroupKey, kDayKey};

  const auto with = [](Texts t, auto change) {
    change(t);
    return t;
  };
  const auto focusOn = [](Reply reply, Control control) {
    reply.focus = control;
    return reply;
  };
  Reply copied = focusOn({}, Control::Command1);
  copied.clipboard = padded;
  Reply copiedEmpty = focusOn({}, Control::Command1);
  copiedEmpty.clipboard = u"";

  const struct {
    const char* handler;
    Texts before;
    std::function<Reply(FormModel&)> run;
    Reply reply;
    Texts after;
  } cases[] = {
      {"Encript, message unchanged", start, [](FormModel& f) { return f.Command1_Click(); },
       rewrote({Box::Cypher}),
       with(start, [&](Texts& t) { t.Cypher = engine.cipherText(message); })},
      {"Encript, leading breaks and grave accents",
       with(start, [](Texts& t) { t.SrcMsg = u"\r\n\r\nIt`s late\r\n\r\n\r\n"; }),
       [](FormModel& f) { return f.Command1_Click(); }, rewrote({Box::SrcMsg, Box::Cypher}),
       with(start,
            [&](Texts& t) {
              t.SrcMsg = u"It's late\r\n\r\n\r\n";
              t.Cypher = engine.cipherText(u"\r\n\r\nIt`s late\r\n\r\n\r\n");
            })},
      {"Encript, line breaks only", with(start, [](Texts& t) { t.SrcMsg = u"\r\n\r\n"; }),
       [](FormModel& f) { return f.Command1_Click(); }, rewrote({Box::SrcMsg, Box::Cypher}),
       with(start,
            [&](Texts& t) {
              t.SrcMsg = u"";
              t.Cypher = engine.cipherText(u"\r\n\r\n");
            })},
      {"Encript, beyond the tilde", with(start, [](Texts& t) { t.SrcMsg = u"caf\u00E9 ~"; }),
       [](FormModel& f) { return f.Command1_Click(); }, rewrote({Box::Cypher}),
       with(start,
            [&](Texts& t) {
              t.SrcMsg = u"caf\u00E9 ~";
              t.Cypher = engine.cipherText(u"caf\u00E9 ~");
            })},
      {"Decript with Web Fix", start, [](FormModel& f) { return f.Command2_Click(true); },
       rewrote({Box::InMsg}), with(start, [&](Texts& t) { t.InMsg = message + u"\r\n"; })},
      {"Decript without Web Fix", start, [](FormModel& f) { return f.Command2_Click(false); },
       rewrote({Box::InMsg}),
       with(start, [&](Texts& t) { t.InMsg = engine.decrypt(padded, false); })},
      {"Paste", start, [](FormModel& f) { return f.Command3_Click(u"Xq3!\r\nB{}"); },
       focusOn(rewrote({Box::Cypher}), Control::Command2),
       with(start, [](Texts& t) { t.Cypher = u"Xq3!\r\nB{}"; })},
      {"Paste, no text on the clipboard", start,
       [](FormModel& f) { return f.Command3_Click(std::nullopt); },
       focusOn(rewrote({Box::Cypher}), Control::Command2),
       with(start, [](Texts& t) { t.Cypher.clear(); })},
      {"Copy", start, [](FormModel& f) { return f.Command4_Click(); }, copied, start},
      {"Copy, empty cipher text", with(start, [](Texts& t) { t.Cypher.clear(); }),
       [](FormModel& f) { return f.Command4_Click(); }, copiedEmpty,
       with(start, [](Texts& t) { t.Cypher.clear(); })},
      {"New", start, [](FormModel& f) { return f.Command5_Click(); },
       focusOn(rewrote({Box::SrcMsg}), Control::SrcMsg),
       with(start, [](Texts& t) { t.SrcMsg.clear(); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler);
    FormModel form = loadedForm();
    setTexts(form, c.before);
    EXPECT_EQ(c.run(form), c.reply);
    EXPECT_EQ(texts(form), c.after);
  }
}

TEST(FormModelTest, encriptingTheEditedMessageAgainGivesTheSameCipherText) {
  for (const std::u16string message : {u"Hello, world!\r\nSee you", u"\r\nIt`s late\r\n\r\n"}) {
    FormModel form = loadedForm();
    form.setText(Box::SrcMsg, message);
    ASSERT_TRUE(form.Command1_Click().messages.empty());
    const Texts first = texts(form);
    EXPECT_EQ(form.Command1_Click(), rewrote({Box::Cypher}));
    EXPECT_EQ(texts(form), first);
  }
}

TEST(FormModelTest, theGesturesSelectTheCheckBoxesStayAndTheTitleThanks) {
  Reply cypherAll, inMsgAll, groupChecked, pairUnchecked;
  cypherAll.selectAll = Box::Cypher;
  inMsgAll.selectAll = Box::InMsg;
  groupChecked.check = CheckValue{CheckBox::GK_key, 1};
  pairUnchecked.check = CheckValue{CheckBox::PP_key, 0};
  const struct {
    const char* gesture;
    std::function<Reply(const FormModel&)> run;
    Reply reply;
  } cases[] = {
      {"click in Cypher", [](const FormModel& f) { return f.Cypher_Click(); }, cypherAll},
      {"double-click in InMsg", [](const FormModel& f) { return f.InMsg_DblClick(); }, inMsgAll},
      {"Ctrl+A (2)", [](const FormModel& f) { return f.InMsg_KeyUp(65, 2); }, inMsgAll},
      {"Ctrl+Shift+A (3)", [](const FormModel& f) { return f.InMsg_KeyUp(65, 3); }, {}},
      {"Ctrl+Alt+A (6)", [](const FormModel& f) { return f.InMsg_KeyUp(65, 6); }, {}},
      {"Ctrl+Shift+Alt+A (7)", [](const FormModel& f) { return f.InMsg_KeyUp(65, 7); }, {}},
      {"Ctrl let go before A (0)", [](const FormModel& f) { return f.InMsg_KeyUp(65, 0); }, {}},
      {"Ctrl+B", [](const FormModel& f) { return f.InMsg_KeyUp(66, 2); }, {}},
      {"GK_key", [](const FormModel& f) { return f.GK_key_Click(1); }, groupChecked},
      {"GK_key, another index", [](const FormModel& f) { return f.GK_key_Click(0); }, groupChecked},
      {"PP_key", [](const FormModel& f) { return f.PP_key_Click(0); }, pairUnchecked},
      {"PP_key, another index", [](const FormModel& f) { return f.PP_key_Click(1); },
       pairUnchecked},
      {"title", [](const FormModel& f) { return f.Label10_Click(); },
       told("Thank You for using Brelix")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    const FormModel form = loadedForm();
    const Texts before = texts(form);
    EXPECT_EQ(c.run(form), c.reply);
    EXPECT_EQ(texts(form), before);
  }
}

}  // namespace
}  // namespace brelix::form
