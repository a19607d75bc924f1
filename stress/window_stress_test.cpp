// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window under stress, on Qt's offscreen platform: clipboards holding 10 MB of text, only an
// image, or text that is not valid UTF-16, and Paste, Decript, Encript and Copy clicked in rapid
// alternation. The window must keep working and lose nothing that the user typed.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "cipher/alphabet.h"
#include "message/pipeline.h"
#include "stress/stress_support.h"
#include "testing/keyed_engine.h"
#include "testing/pipeline_reference.h"
#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

using testing::button;
using testing::keyBox;
using testing::showWindow;
using testing::text;
using testing::textBox;
using testing::windowState;

// Typed by the user in every test; the window must never change them (the message holds no
// grave accent and no leading line break, so Encript has nothing to edit).
const QString kTypedMessage = QStringLiteral("Meet me at noon, caf\u00E9 ~ 08:30!\nBring the map.");
const std::u16string kTypedMessageText = u"Meet me at noon, caf\u00E9 ~ 08:30!\r\nBring the map.";
const QString kTypedGroupKey = QStringLiteral("Swallow 7");
const QString kTypedDayKey = QStringLiteral("Tue; 09/3");

// Types into a box the way a user does: focus, select all, keys.
void type(QWidget& box, const QString& typed) {
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
  for (QChar c : typed) {
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(&box, Qt::Key_Return);
    } else if (c.unicode() < 0x80) {
      QTest::keyClicks(&box, QString(c));
    } else {  // a character that has no key of its own, as an input method would send it
      QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// The clipboard contents that the tests put there.
enum class Clipboard { kTenMegabytes, kImageOnly, kLoneSurrogates, kCipherOfTheMessage };

class WindowStressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = showWindow();
    QVERIFY(window_);
    type(textBox(*window_, "SrcMsg"), kTypedMessage);
    type(keyBox(*window_, "Grok"), kTypedGroupKey);
    type(keyBox(*window_, "Kod"), kTypedDayKey);
    QCOMPARE(text(*window_, "SrcMsg"), kTypedMessageText);
  }
  void cleanup() {
    expectTypedTextKept();
    window_.reset();
    QGuiApplication::clipboard()->clear();
  }

  void tenMegabytesOfTextPasteAndDecript() {
    const std::u16string message = stress::ordinaryText(std::size_t{10} << 20, u"\r\n", 10);
    const std::u16string cipher = engine_.cipherText(message);
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(cipher));

    click("Command3");
    QVERIFY(stress::sameText(text(*window_, "Cypher"), cipher));
    click("Command2");
    QVERIFY(stress::sameText(text(*window_, "InMsg"), engine_.decrypt(cipher)));

    // And back onto the clipboard, whole.
    click("Command4");
    QVERIFY(stress::sameText(QGuiApplication::clipboard()->text().toStdU16String(), cipher));
  }

  void imageOnlyClipboardEmptiesTheCipherText() {
    setClipboard(Clipboard::kImageOnly);
    click("Command3");
    QCOMPARE(text(*window_, "Cypher"), u"");
    click("Command2");
    QCOMPARE(text(*window_, "InMsg"), u"\r\n");
  }

  void loneSurrogatesOnTheClipboard() {
    setClipboard(Clipboard::kLoneSurrogates);
    const std::u16string pasted = QGuiApplication::clipboard()->text().toStdU16String();
    click("Command3");
    QCOMPARE(text(*window_, "Cypher"), pasted);
    click("Command2");
    QCOMPARE(text(*window_, "InMsg"), engine_.decrypt(pasted));
    click("Command4");
    QCOMPARE(clipboardText(), pasted);
    click("Command1");
    QCOMPARE(text(*window_, "Cypher"), engine_.cipherText(kTypedMessageText));
  }

  // Each command in turn, every clipboard in turn, and after every click the boxes as the
  // commands define them.
  void rapidAlternationOfTheFourCommands() {
    const std::u16string cipher = engine_.cipherText(kTypedMessageText);
    const std::u16string incoming = engine_.decrypt(cipher);
    QCOMPARE(incoming, expectedRoundTrip(kTypedMessageText));
    const Clipboard clipboards[] = {Clipboard::kCipherOfTheMessage, Clipboard::kImageOnly,
                                    Clipboard::kLoneSurrogates, Clipboard::kTenMegabytes};
    for (int round = 0; round < 40; ++round) {
      const Clipboard clipboard = clipboards[round % 4];
      // The 10 MB clipboard takes a while to lay out; a few rounds of it suffice.
      setClipboard(clipboard == Clipboard::kTenMegabytes && round > 4 ? Clipboard::kImageOnly
                                                                      : clipboard);
      const std::u16string onClipboard = clipboardText();
      click("Command3");
      QVERIFY(stress::sameText(text(*window_, "Cypher"), onClipboard));
      click("Command2");
      QVERIFY(stress::sameText(text(*window_, "InMsg"), engine_.decrypt(onClipboard)));
      click("Command1");
      QCOMPARE(text(*window_, "Cypher"), cipher);
      click("Command4");
      QCOMPARE(clipboardText(), cipher);
      click("Command3");
      click("Command2");
      QCOMPARE(text(*window_, "InMsg"), incoming);
      expectTypedTextKept();
    }
  }

  // Clicks that arrive faster than the window handles them: queued all at once, then delivered.
  void burstOfQueuedClicks() {
    setClipboard(Clipboard::kLoneSurrogates);
    const char* const order[] = {"Command3", "Command2", "Command1", "Command4"};
    for (int i = 0; i < 400; ++i) postClick(order[i % 4]);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    // The last four clicks: Paste, Decript, Encript, Copy, on the cipher text of the message.
    const std::u16string cipher = engine_.cipherText(kTypedMessageText);
    QCOMPARE(text(*window_, "Cypher"), cipher);
    QCOMPARE(text(*window_, "InMsg"), engine_.decrypt(cipher));
    QCOMPARE(clipboardText(), cipher);
  }

 private:
  void click(const char* name) { QTest::mouseClick(&button(*window_, name), Qt::LeftButton); }

  void postClick(const char* name) {
    QPushButton& target = button(*window_, name);
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    const QPointF global = target.mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(
          &target, new QMouseEvent(type, at, global, Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                   Qt::NoModifier));
    }
  }

  static std::u16string clipboardText() {
    return QGuiApplication::clipboard()->text().toStdU16String();
  }

  void setClipboard(Clipboard what) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (what) {
      case Clipboard::kTenMegabytes:
        if (tenMegabytes_.isEmpty()) {
          tenMegabytes_ = QString::fromStdU16String(
              engine_.cipherText(stress::ordinaryText(std::size_t{10} << 20, u"\r\n", 100)));
        }
        clipboard->setText(tenMegabytes_);
        break;
      case Clipboard::kImageOnly: {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        clipboard->setImage(picture);
        QVERIFY(!clipboard->mimeData()->hasText());
        break;
      }
      case Clipboard::kLoneSurrogates: {
        // A high half at the end, a low half at the start, a high half before an ordinary
        // letter, and a low half after one.
        const char16_t broken[] = {0xDC00, u'a', 0xD800, u'b', u'\r', u'\n', u'c', 0xDFFF, 0xDBFF};
        clipboard->setText(QString::fromStdU16String(std::u16string(broken, std::size(broken))));
        break;
      }
      case Clipboard::kCipherOfTheMessage:
        clipboard->setText(QString::fromStdU16String(engine_.cipherText(kTypedMessageText)));
        break;
    }
  }

  void expectTypedTextKept() {
    QCOMPARE(text(*window_, "SrcMsg"), kTypedMessageText);
    QCOMPARE(text(*window_, "Grok"), kTypedGroupKey.toStdU16String());
    QCOMPARE(text(*window_, "Kod"), kTypedDayKey.toStdU16String());
  }

  std::unique_ptr<Form1> window_;
  const KeyedEngine engine_{kTypedGroupKey.toStdU16String(), kTypedDayKey.toStdU16String()};
  QString tenMegabytes_;
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::WindowStressTest)
#include "window_stress_test.moc"
