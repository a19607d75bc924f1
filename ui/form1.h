// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Form1, the one window of Brelix.
//
// How the pieces fit:
//   app/main.cpp      starts Qt and shows Form1 with the keys of initial_keys.h.
//   ui/form1.*        the controls, laid out in twips, and one handler per user action, named
//                     after its control and event (Command1_Click, Grok_LostFocus, ...). The
//                     handlers only move text between the boxes and the cipher engine.
//   ui/controls.*     the widgets that raise the events Qt has no signal for (a click in a text
//                     box, a key release with its modifier mask, a key box losing the focus).
//   ui/toolkit.*      every text, clipboard and message-box operation the handlers perform.
//   cipher/           the engine: Form1 owns its CipherState and calls its pipelines.
//
// Form_Load runs inside the constructor, before the window is first shown. From then on every
// behaviour is a handler, run to completion on the GUI thread.

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "cipher/alphabet.h"
#include "cipher/result.h"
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
  void createKeyPanel(const InitialKeys& keys);
  void createMessagePanel();
  void createTabOrder();
  void createBindings();
  // Derives both keyed alphabets from the key boxes, then shows the outgoing message's start
  // text. An initial key that the settings could not give is told once the window is on screen.
  void Form_Load();
  void showEvent(QShowEvent* event) override;
  // One message box over the window for every setting that could not be used.
  void showSettingsProblems();

  // Derives the keyed alphabet of `role` from `box`, putting the fill-in text into an empty
  // box. A refused key leaves the box and the cipher state as they were and tells the user.
  void deriveKey(KeyRole role, KeyBox& box);
  void showRefusal(CipherError error);
  // A refusal found while the mouse button that moved the focus is still down waits for the
  // release: a modal box opened during a press would swallow the release, and with it the click
  // of the control that was pressed. Shown after that click, unless the click told it already.
  void showRefusalAfterPress(CipherError error);
  void showDeferredRefusal();
  bool eventFilter(QObject* watched, QEvent* event) override;

  CipherState state_;
  const std::vector<std::string> settingsProblems_;
  bool settingsProblemsTold_ = false;
  std::optional<CipherError> deferredRefusal_;

  QFrame* Frame1 = nullptr;
  ClickLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Puk = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Pik = nullptr;
  QCheckBox* PP_key = nullptr;
  QLabel* Label8 = nullptr;
  QFrame* Line1 = nullptr;
  QCheckBox* GK_key = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label6 = nullptr;
  KeyBox* Grok = nullptr;
  QLabel* Label7 = nullptr;
  KeyBox* Kod = nullptr;

  QFrame* Frame2 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Command5 = nullptr;
  TextBox* SrcMsg = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Command3 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command4 = nullptr;
  TextBox* Cypher = nullptr;
  QPushButton* Command2 = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* Web = nullptr;
  TextBox* InMsg = nullptr;
};

}  // namespace brelix::ui
