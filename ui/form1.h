// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Form1, the one window of Brelix.
//
// How the pieces fit:
//   app/main.cpp      starts Qt and shows Form1 with the keys of initial_keys.h.
//   form/             the form without a toolkit: the boxes' texts, the cipher state and what
//                     every handler decides (texts written, focus, refusals), which the page in
//                     web/ binds as well. It calls the engine in cipher/.
//   ui/form1.*        the controls, laid out in twips, and one handler per user action, named
//                     after its control and event (Command1_Click, Grok_LostFocus, ...). Each
//                     hands the boxes' texts to the form model, calls its handler of the same
//                     name and carries out the reply on the widgets.
//   ui/controls.*     the widgets that raise the events Qt has no signal for (a click in a text
//                     box, a key release with its modifier mask, a key box losing the focus).
//   ui/toolkit.*      every text, clipboard and message-box operation on Qt's widgets.
//   ui/accessibility.* what assistive technology is told of the window beyond Qt's own.
//   cipher/           the engine; the window reaches it only through form/.
//
// Form_Load runs inside the constructor, before the window is first shown. From then on every
// behaviour is a handler, run to completion on the GUI thread.

#include <QWidget>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "form/control_table.h"
#include "form/form_model.h"
#include "ui/initial_keys.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brelix::ui {

class ClickLabel;
class KeyBox;
class TextBox;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(const InitialKeys& keys, QWidget* parent = nullptr);

  // The window's client area, in twips (its fixed size).
  static constexpr int kClientWidth = form::kFormWidth;
  static constexpr int kClientHeight = form::kFormHeight;

 private slots:
  void Command1_Click();  // Encript
  void Command2_Click();  // Decript
  void Command3_Click();  // Paste
  void Command4_Click();  // Copy
  void Command5_Click();  // New
  void Cypher_Click();
  void InMsg_DblClick();
  void InMsg_KeyUp(int KeyCode, int Shift);
  void Grok_LostFocus();
  void Kod_LostFocus();
  void GK_key_Click(int Index);
  void PP_key_Click(int Index);
  void Label10_Click();

 private:
  void createWindow();
  // Every control of form/control_table.h, the key boxes holding `keys`.
  void createControls(const InitialKeys& keys);
  QWidget* child(std::string_view name) const;
  void findControls();
  void createTabOrder();
  // Every control's accessible description, from form/control_table.h.
  void describeControls();
  void createBindings();
  // Derives both keyed alphabets from the key boxes, then shows the outgoing message's start
  // text. An initial key that the settings could not give is told once the window is on screen.
  void Form_Load();
  void showEvent(QShowEvent* event) override;
  // One message box over the window for every setting that could not be used.
  void showSettingsProblems();

  // Hands the form model the text of every box changed since it last had it: typed by the user,
  // or written by a handler and possibly shown otherwise than given (Qt's document keeps no
  // lone CR or LF).
  void sync();
  // Carries out on the widgets what a handler of the model decided.
  void carryOut(const form::Reply& reply);
  // A key refused during a press is told once the press is released and its click is done.
  void watchForRelease();
  void showDeferredRefusal();
  bool eventFilter(QObject* watched, QEvent* event) override;
  static bool pointerHeld();

  form::FormModel model_;
  std::bitset<form::kBoxCount> stale_ = std::bitset<form::kBoxCount>().set();
  const std::vector<SettingsProblem> settingsProblems_;
  bool settingsProblemsTold_ = false;

  // The controls that the handlers reach; the others are found by name (form/control_table.h).
  ClickLabel* Label10 = nullptr;
  QCheckBox* PP_key = nullptr;
  QCheckBox* GK_key = nullptr;
  KeyBox* Grok = nullptr;
  KeyBox* Kod = nullptr;
  TextBox* SrcMsg = nullptr;
  TextBox* Cypher = nullptr;
  TextBox* InMsg = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* Command3 = nullptr;
  QPushButton* Command4 = nullptr;
  QPushButton* Command5 = nullptr;
  QCheckBox* Web = nullptr;
};

}  // namespace brelix::ui
