// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// What the window tests share: a settings folder of their own, the window's controls by name,
// the state of every box at once, message boxes answered as they open, and clipboard data whose
// reading as text is cut short.

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/form1.h"
#include "ui/toolkit.h"

namespace brelix::ui::testing {

// A shown and active window with the given initial keys.
inline std::unique_ptr<Form1> showWindow(const InitialKeys& keys = InitialKeys{}) {
  auto window = std::make_unique<Form1>(keys);
  window->show();
  if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
  return window;
}

template <typename Control>
Control& control(QWidget& window, const char* name) {
  auto* found = window.findChild<Control*>(QLatin1String(name));
  if (found == nullptr) qFatal("the window has no control %s of the expected kind", name);
  return *found;
}

inline QPlainTextEdit& textBox(QWidget& window, const char* name) {
  return control<QPlainTextEdit>(window, name);
}
inline QLineEdit& keyBox(QWidget& window, const char* name) {
  return control<QLineEdit>(window, name);
}
inline QPushButton& button(QWidget& window, const char* name) {
  return control<QPushButton>(window, name);
}
inline QCheckBox& checkBox(QWidget& window, const char* name) {
  return control<QCheckBox>(window, name);
}

inline std::u16string text(QWidget& window, const char* name) {
  if (auto* box = window.findChild<QPlainTextEdit*>(QLatin1String(name))) return boxText(*box);
  return boxText(keyBox(window, name));
}

inline QString focusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
}

// Everything the user can see change: the five boxes and the three check boxes.
struct WindowState {
  std::u16string SrcMsg, Cypher, InMsg, Grok, Kod;
  bool web, gkKey, ppKey;
  bool operator==(const WindowState&) const = default;
};

inline WindowState windowState(QWidget& window) {
  return {text(window, "SrcMsg"),
          text(window, "Cypher"),
          text(window, "InMsg"),
          text(window, "Grok"),
          text(window, "Kod"),
          checkBox(window, "Web").isChecked(),
          checkBox(window, "GK_key").isChecked(),
          checkBox(window, "PP_key").isChecked()};
}

// Records every message box that opens while it lives, and presses its OK button.
class MessageBoxAnswerer {
 public:
  struct Seen {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttons;
    bool okButton;
    bool busyPointer;  // the busy pointer was up while the box showed
    int width;
    // The box stood over its parent window, which was already shown and exposed on screen.
    bool overShownParent;
  };

  MessageBoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(5);
  }

  std::vector<Seen> seen;

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    const QCursor* pointer = QGuiApplication::overrideCursor();
    const QWidget* parent = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    const bool overShownParent = parent != nullptr && parent->isVisible() &&
                                 parent->windowHandle() != nullptr &&
                                 parent->windowHandle()->isExposed() &&
                                 parent->frameGeometry().contains(box->frameGeometry().center());
    seen.push_back({box->text(), box->windowTitle(), box->icon(), box->buttons().size(),
                    box->button(QMessageBox::Ok) != nullptr,
                    pointer != nullptr && pointer->shape() == Qt::WaitCursor, box->width(),
                    overShownParent});
    box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->reject();
  }

  QTimer timer_;
};

// Clipboard data as a platform hands it over when its reading as text goes through C strings:
// that reading stops at the first NUL, while the bytes of each type are whole. A type named
// "text/plain" holds Latin-1 when `latin1` says so; every other type holds UTF-8.
class CutAtNulMimeData : public QMimeData {
 public:
  CutAtNulMimeData(std::vector<std::pair<QString, QByteArray>> types, bool latin1)
      : types_(std::move(types)), latin1_(latin1) {}

  QStringList formats() const override {
    QStringList names;
    for (const auto& type : types_) names << type.first;
    return names;
  }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override {
    for (const auto& [name, bytes] : types_) {
      if (name != type) continue;
      if (as.id() != QMetaType::QString) return bytes;
      const qsizetype nul = bytes.indexOf('\0');
      const QByteArray head = nul < 0 ? bytes : bytes.left(nul);
      return latin1_ && name == QLatin1String("text/plain") ? QString::fromLatin1(head)
                                                            : QString::fromUtf8(head);
    }
    return {};
  }

 private:
  std::vector<std::pair<QString, QByteArray>> types_;
  bool latin1_;
};

}  // namespace brelix::ui::testing

// The main of a window test: a settings folder that no other program reads, then Qt Test.
#define BRELIX_WINDOW_TEST_MAIN(TestClass)                        \
  int main(int argc, char* argv[]) {                              \
    QTemporaryDir config;                                         \
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path())); \
    QApplication app(argc, argv);                                 \
    TestClass test;                                               \
    return QTest::qExec(&test, argc, argv);                       \
  }
