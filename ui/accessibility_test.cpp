// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window as assistive technology meets it through Qt's accessible interfaces: its role and
// name, the panels and the line, every control's description, and the about message that the
// title's Press action and F1 open, the title staying out of the tab order.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

using testing::MessageBoxAnswerer;
using testing::showWindow;

QAccessibleInterface* accessible(QWidget& window, const char* name) {
  return QAccessible::queryAccessibleInterface(&testing::control<QWidget>(window, name));
}

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = showWindow();
    QVERIFY(window_);
  }
  void cleanup() { window_.reset(); }

  void theWindowIsAFrameNamedByItsCaption() {
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(window_.get());
    QCOMPARE(form->role(), QAccessible::Window);
    QCOMPARE(form->text(QAccessible::Name), "Brelix - Cypher Text encription & decription");
    for (const char* panel : {"Frame1", "Frame2"}) {
      QCOMPARE(accessible(*window_, panel)->role(), QAccessible::Grouping);
    }
    QCOMPARE(accessible(*window_, "Line1")->role(), QAccessible::Separator);
  }

  // Every button, box and check box, the disabled ones too, says what it does.
  void everyControlHasADescription() {
    QList<QWidget*> controls;
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
          qobject_cast<QPlainTextEdit*>(widget)) {
        controls << widget;
      }
    }
    QCOMPARE(controls.size(), 15);  // 5 buttons, 3 check boxes, 4 key boxes, 3 message boxes
    controls << &testing::control<QLabel>(*window_, "Label10");
    for (QWidget* control : controls) {
      const QString description =
          QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
      QVERIFY2(description.size() > 10 && description.endsWith(QLatin1Char('.')),
               qPrintable(control->objectName() + QLatin1String(": ") + description));
    }
    QCOMPARE(accessible(*window_, "Command1")->text(QAccessible::Description),
             "Enciphers the outgoing message into the cipher text box.");
  }

  void theTitlesPressActionShowsTheAboutMessage() {
    QAccessibleInterface* title = accessible(*window_, "Label10");
    QCOMPARE(title->role(), QAccessible::StaticText);
    QCOMPARE(title->text(QAccessible::Name), "Brelix");
    QAccessibleActionInterface* actions = title->actionInterface();
    QVERIFY(actions != nullptr);
    const QString press = QAccessibleActionInterface::pressAction();
    QVERIFY(actions->actionNames().contains(press));
    QCOMPARE(actions->keyBindingsForAction(press), QStringList{"F1"});
    QVERIFY(!title->state().focusable);
    QCOMPARE(testing::control<QLabel>(*window_, "Label10").focusPolicy(), Qt::NoFocus);

    MessageBoxAnswerer answerer;
    actions->doAction(press);
    // Told later, so that the accessibility tool's call returns before the box waits.
    QCOMPARE(answerer.seen.size(), 0u);
    QTRY_COMPARE(answerer.seen.size(), 1u);
    QCOMPARE(answerer.seen[0].text, "Thank You for using Brelix");
    QCOMPARE(answerer.seen[0].title, "Brelix MessageBox");
  }

  void f1ShowsTheAboutMessageFromAnyControl() {
    for (const char* name : {"SrcMsg", "Grok", "Command1", "Web"}) {
      // Back from the previous box (offscreen, Qt gives the window no activation of its own):
      // the shortcut works in the active window.
      window_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
      QWidget& control = testing::control<QWidget>(*window_, name);
      control.setFocus();
      const auto before = testing::windowState(*window_);
      MessageBoxAnswerer answerer;
      QTest::keyClick(&control, Qt::Key_F1);
      QCOMPARE(answerer.seen.size(), 1u);
      QCOMPARE(answerer.seen[0].text, "Thank You for using Brelix");
      QVERIFY(testing::windowState(*window_) == before);
      QCOMPARE(window_->focusWidget(), &control);
    }
  }

 private:
  std::unique_ptr<Form1> window_;
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::AccessibilityTest)
#include "accessibility_test.moc"
