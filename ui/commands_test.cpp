// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window's commands: Paste, Copy, New, the select-all gestures, the about message and the
// two key-mode check boxes.

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>

#include "testing/keyed_engine.h"
#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

using testing::button;
using testing::checkBox;
using testing::focusName;
using testing::MessageBoxAnswerer;
using testing::showWindow;
using testing::text;
using testing::textBox;
using testing::windowState;

constexpr char16_t kCipher[] = u"Xq3!~`a\r\nB{}9|\r\n\r\nz";

bool wholeTextSelected(const QPlainTextEdit& box) {
  const QTextCursor cursor = box.textCursor();
  return cursor.selectionStart() == 0 &&
         cursor.selectionEnd() == box.document()->characterCount() - 1 && cursor.hasSelection();
}

// A point inside the text of a box's second line.
QPoint insideSecondLine(const QPlainTextEdit& box) {
  return box.cursorRect(QTextCursor(box.document()->findBlockByNumber(1))).center() + QPoint(6, 0);
}

class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = showWindow();
    QVERIFY(window_);
  }
  void cleanup() {
    window_.reset();
    QGuiApplication::clipboard()->clear();
  }

  void pasteReplacesTheCipherTextWithTheClipboardText() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    cypher.setFocus();
    cypher.moveCursor(QTextCursor::End);
    cypher.moveCursor(QTextCursor::Up,
                      QTextCursor::KeepAnchor);  // a selection, which plays no part
    const std::u16string inMsg = text(*window_, "InMsg");
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(kCipher));

    QTest::mouseClick(&button(*window_, "Command3"), Qt::LeftButton);

    QCOMPARE(text(*window_, "Cypher"), kCipher);
    QCOMPARE(focusName(), "Command2");
    QCOMPARE(text(*window_, "InMsg"), inMsg);
  }

  void pasteWithoutTextOnTheClipboardEmptiesTheCipherText_data() {
    QTest::addColumn<bool>("image");
    QTest::newRow("empty clipboard") << false;
    QTest::newRow("only an image") << true;
  }
  void pasteWithoutTextOnTheClipboardEmptiesTheCipherText() {
    QFETCH(bool, image);
    QGuiApplication::clipboard()->clear();
    if (image) {
      QImage picture(4, 4, QImage::Format_RGB32);
      picture.fill(Qt::red);
      QGuiApplication::clipboard()->setImage(picture);
      QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasText());
    }
    QTest::mouseClick(&button(*window_, "Command3"), Qt::LeftButton);
    QCOMPARE(text(*window_, "Cypher"), u"");
    QCOMPARE(focusName(), "Command2");
  }

  void copyOffersTheWholeCipherTextAsPlainAndAsRichText_data() {
    QTest::addColumn<QString>("cipher");
    QTest::newRow("lines") << QString::fromStdU16String(kCipher);
    QTest::newRow("empty") << "";
  }
  void copyOffersTheWholeCipherTextAsPlainAndAsRichText() {
    QFETCH(QString, cipher);
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    setBoxText(cypher, cipher.toStdU16String());
    QGuiApplication::clipboard()->setText(QStringLiteral("something older"));
    cypher.setFocus();
    cypher.moveCursor(QTextCursor::Start);
    cypher.moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);  // only part selected

    QTest::mouseClick(&button(*window_, "Command4"), Qt::LeftButton);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QCOMPARE(data->text(), cipher);
    // The very characters, with no RTF header or markup.
    QCOMPARE(data->data(QStringLiteral("text/rtf")), cipher.toUtf8());
    QCOMPARE(data->data(QStringLiteral("text/richtext")), cipher.toUtf8());
    QCOMPARE(focusName(), "Command1");
  }

  void copyThenPasteGivesTheCipherTextBack() {
    setBoxText(textBox(*window_, "Cypher"), kCipher);
    QTest::mouseClick(&button(*window_, "Command4"), Qt::LeftButton);
    setBoxText(textBox(*window_, "Cypher"), u"overwritten");
    QTest::mouseClick(&button(*window_, "Command3"), Qt::LeftButton);
    QCOMPARE(text(*window_, "Cypher"), kCipher);
  }

  // A NUL is a control character like a line break: Paste keeps it and what follows, and
  // Decript keeps it in its place in the message.
  void aNulSurvivesPasteAndDecript() {
    const KeyedEngine engine(u"Heron#2", u"Fri; 08/6");
    const std::u16string message(u"Hi\0there", 8);
    const std::u16string cipher = engine.cipherText(message);
    QCOMPARE(cipher.find(u'\0'), 2u);
    QGuiApplication::clipboard()->setMimeData(new testing::CutAtNulMimeData(
        {{QStringLiteral("text/plain;charset=utf-8"), QString::fromStdU16String(cipher).toUtf8()}},
        false));
    MessageBoxAnswerer answerer;

    QTest::mouseClick(&button(*window_, "Command3"), Qt::LeftButton);
    QCOMPARE(text(*window_, "Cypher"), cipher);
    QCOMPARE(focusName(), "Command2");
    QTest::mouseClick(&button(*window_, "Command2"), Qt::LeftButton);
    QCOMPARE(text(*window_, "InMsg"), message + u"\r\n");
    QVERIFY(answerer.seen.empty());
  }

  // Where the clipboard gives a text only up to a NUL, Paste says that the rest was left out.
  void aPasteCutShortAtANulIsTold() {
    QGuiApplication::clipboard()->setMimeData(new testing::CutAtNulMimeData(
        {{QStringLiteral("text/plain"), QByteArray("Xq\xE9\0!B", 6)}}, true));
    MessageBoxAnswerer answerer;

    QTest::mouseClick(&button(*window_, "Command3"), Qt::LeftButton);

    QTRY_COMPARE(answerer.seen.size(), 1u);
    QCOMPARE(answerer.seen[0].text, QLatin1String(form::kPartLeftOutPrompt));
    QCOMPARE(answerer.seen[0].title, QLatin1String(form::kMessageBoxTitle));
    QCOMPARE(text(*window_, "Cypher"), u"Xq\u00E9");
    // The window's focus, which it gets back as it is active again.
    QCOMPARE(window_->focusWidget(), &button(*window_, "Command2"));
  }

  void newEmptiesOnlyTheOutgoingMessage() {
    setBoxText(textBox(*window_, "SrcMsg"), u"to be dropped\r\n");
    auto before = windowState(*window_);
    textBox(*window_, "InMsg").setFocus();

    QTest::mouseClick(&button(*window_, "Command5"), Qt::LeftButton);

    before.SrcMsg.clear();
    QVERIFY(windowState(*window_) == before);
    QCOMPARE(focusName(), "SrcMsg");
  }

  void everyClickInTheCipherTextSelectsAllOfIt() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    setBoxText(cypher, kCipher);
    for (int click = 0; click < 2; ++click) {
      QTest::mouseClick(cypher.viewport(), Qt::LeftButton, {}, insideSecondLine(cypher));
      QVERIFY(wholeTextSelected(cypher));
      cypher.moveCursor(QTextCursor::End);  // caret moved by the keyboard between the clicks
    }
  }

  // Press in the selected cipher text, drag across it and let go: the drag marks a part of the
  // text, as in any text box, instead of taking the whole text out of the box (a drop elsewhere
  // would move it away), and letting go ends the gesture as a click does.
  void aDragInTheCipherTextOnlyMarksAPartOfIt() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    setBoxText(cypher, kCipher);
    QTest::mouseClick(cypher.viewport(), Qt::LeftButton, {}, insideSecondLine(cypher));
    QVERIFY(wholeTextSelected(cypher));

    const QPoint from = insideSecondLine(cypher);
    QTest::mousePress(cypher.viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
      QTest::mouseMove(cypher.viewport(), from + QPoint(8 * step, 0));
    }
    const QTextCursor marked = cypher.textCursor();
    QVERIFY(marked.hasSelection());
    QVERIFY2(!wholeTextSelected(cypher), "the press in the selection started a drag");
    QCOMPARE(marked.selectionStart(), cypher.cursorForPosition(from).position());
    QTest::mouseRelease(cypher.viewport(), Qt::LeftButton, {}, from + QPoint(32, 0));

    QCOMPARE(text(*window_, "Cypher"), kCipher);
    QVERIFY(wholeTextSelected(cypher));
  }

  // A line of cipher text fills every line of the box up to its edge: each line but the last
  // has no room for the character that begins the next.
  void theCipherTextWrapsAtTheEdgeOfTheBox() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    std::u16string cipher;
    while (cipher.size() < 400) cipher += u"v*a^.,W4H-i:7c|/m)@0=T(Y@!?+e;b{}";
    setBoxText(cypher, cipher);
    QTest::qWait(10);
    const QTextBlock block = cypher.document()->firstBlock();
    const QTextLayout* layout = block.layout();
    QVERIFY(layout->lineCount() > 2);
    const QFontMetricsF metrics(cypher.font());
    const qreal width = cypher.viewport()->width() - 2 * cypher.document()->documentMargin();
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QChar next = block.text().at(line.textStart() + line.textLength());
      QVERIFY2(line.naturalTextWidth() + metrics.horizontalAdvance(next) > width,
               qPrintable(QStringLiteral("line %1 ends after %2 characters, %3 of %4 px")
                              .arg(i)
                              .arg(line.textLength())
                              .arg(line.naturalTextWidth())
                              .arg(width)));
    }
  }

  // Selections in two boxes at once: only the box with the focus shows its own.
  void onlyTheBoxWithTheFocusShowsItsSelection() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    QPlainTextEdit& inMsg = textBox(*window_, "InMsg");
    setBoxText(cypher, kCipher);
    setBoxText(inMsg, u"first line\r\nsecond line\r\n");
    QTest::mouseClick(cypher.viewport(), Qt::LeftButton, {}, insideSecondLine(cypher));
    QTest::mouseDClick(inMsg.viewport(), Qt::LeftButton, {}, insideSecondLine(inMsg));
    QVERIFY(wholeTextSelected(cypher));
    QVERIFY(wholeTextSelected(inMsg));
    QCOMPARE(focusName(), "InMsg");

    const auto highlighted = [](QPlainTextEdit& box) {
      const QColor highlight = box.palette().color(QPalette::Active, QPalette::Highlight);
      const QImage image = box.viewport()->grab().toImage();
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += QColor(image.pixel(x, y)) == highlight;
      }
      return count;
    };
    QVERIFY(highlighted(inMsg) > 100);
    QCOMPARE(highlighted(cypher), 0);
    // The selection itself stays, and shows again with the focus.
    cypher.setFocus();
    QVERIFY(highlighted(cypher) > 100);
    QCOMPARE(highlighted(inMsg), 0);
  }

  void aDoubleClickInTheIncomingMessageSelectsAllOfIt() {
    QPlainTextEdit& inMsg = textBox(*window_, "InMsg");
    setBoxText(inMsg, u"first line\r\nsecond line\r\n");
    QTest::mouseClick(inMsg.viewport(), Qt::LeftButton, {}, insideSecondLine(inMsg));
    QVERIFY(!inMsg.textCursor().hasSelection());  // a single click only places the caret
    QTest::mouseDClick(inMsg.viewport(), Qt::LeftButton, {}, insideSecondLine(inMsg));
    QVERIFY(wholeTextSelected(inMsg));
  }

  void ctrlAReleasedAloneInTheIncomingMessageSelectsAllOfIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("pressed");
    QTest::addColumn<Qt::KeyboardModifiers>("released");
    QTest::addColumn<bool>("selects");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+A (2)") << int(Qt::Key_A) << ctrl << ctrl << true;
    QTest::newRow("Ctrl+Shift+A (3)")
        << int(Qt::Key_A) << (ctrl | Qt::ShiftModifier) << (ctrl | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Alt+A (6)")
        << int(Qt::Key_A) << (ctrl | Qt::AltModifier) << (ctrl | Qt::AltModifier) << false;
    const Qt::KeyboardModifiers all = ctrl | Qt::ShiftModifier | Qt::AltModifier;
    QTest::newRow("Ctrl+Shift+Alt+A (7)") << int(Qt::Key_A) << all << all << false;
    QTest::newRow("Ctrl let go before A (0)")
        << int(Qt::Key_A) << ctrl << Qt::KeyboardModifiers() << false;
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << ctrl << false;
  }
  void ctrlAReleasedAloneInTheIncomingMessageSelectsAllOfIt() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, pressed);
    QFETCH(Qt::KeyboardModifiers, released);
    QFETCH(bool, selects);
    QPlainTextEdit& inMsg = textBox(*window_, "InMsg");
    setBoxText(inMsg, u"first line\r\nsecond line\r\n");
    inMsg.setFocus();
    QTest::keyPress(&inMsg, Qt::Key(key), pressed);
    QVERIFY(!inMsg.textCursor().hasSelection());  // the press alone selects nothing
    QTest::keyRelease(&inMsg, Qt::Key(key), released);
    QCOMPARE(wholeTextSelected(inMsg), selects);
  }

  void aClickOnTheTitleShowsTheAboutMessage() {
    QPlainTextEdit& cypher = textBox(*window_, "Cypher");
    cypher.setFocus();
    cypher.moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
    const auto before = windowState(*window_);
    MessageBoxAnswerer answerer;

    QTest::mouseClick(&testing::control<QLabel>(*window_, "Label10"), Qt::LeftButton);

    QCOMPARE(answerer.seen.size(), 1u);
    QCOMPARE(answerer.seen[0].text, "Thank You for using Brelix");
    QCOMPARE(answerer.seen[0].title, "Brelix MessageBox");
    QCOMPARE(answerer.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.seen[0].buttons, 1);
    QVERIFY(answerer.seen[0].okButton);
    QVERIFY(answerer.seen[0].overShownParent);
    // Wide enough for the whole title in a bold title-bar face, and for a title bar's buttons.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    QVERIFY2(answerer.seen[0].width >=
                 QFontMetrics(titleFont).horizontalAdvance(answerer.seen[0].title) + 120,
             qPrintable(QString::number(answerer.seen[0].width)));
    QVERIFY(windowState(*window_) == before);
    QCOMPARE(cypher.textCursor().selectedText(), "C");
    QCOMPARE(window_->focusWidget(), &cypher);
  }

  void theKeyModeCheckBoxesKeepTheirStates() {
    QCheckBox& group = checkBox(*window_, "GK_key");
    QCheckBox& pair = checkBox(*window_, "PP_key");
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(&group, Qt::LeftButton);
      QVERIFY(group.isChecked());
      QTest::mouseClick(&pair, Qt::LeftButton);
      QVERIFY(!pair.isChecked());
    }
    group.setFocus();
    QTest::keyClick(&group, Qt::Key_Space);
    QVERIFY(group.isChecked());
    pair.setFocus();
    QTest::keyClick(&pair, Qt::Key_Space);
    QVERIFY(!pair.isChecked());
  }

  // Whatever carries the change, the box ends as it was: a program's setChecked or toggle(),
  // and the accessibility Toggle action, which a screen reader calls and which is no click.
  void theKeyModeCheckBoxesKeepTheirStatesWhateverChangesThem() {
    const struct {
      const char* how;
      std::function<void(QCheckBox&)> change;
    } ways[] = {
        {"setChecked", [](QCheckBox& box) { box.setChecked(!box.isChecked()); }},
        {"toggle", [](QCheckBox& box) { box.toggle(); }},
        {"click", [](QCheckBox& box) { box.click(); }},
        {"Toggle action",
         [](QCheckBox& box) {
           QAccessibleActionInterface* actions =
               QAccessible::queryAccessibleInterface(&box)->actionInterface();
           QVERIFY(actions != nullptr);
           QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
           actions->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    QCheckBox& group = checkBox(*window_, "GK_key");
    QCheckBox& pair = checkBox(*window_, "PP_key");
    QCheckBox& web = checkBox(*window_, "Web");
    for (const auto& way : ways) {
      way.change(group);
      way.change(pair);
      QVERIFY2(group.isChecked(), way.how);
      QVERIFY2(!pair.isChecked(), way.how);
      // Web Fix follows whatever changes it.
      const bool webFix = web.isChecked();
      way.change(web);
      QVERIFY2(web.isChecked() != webFix, way.how);
    }
  }

 private:
  std::unique_ptr<Form1> window_;
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::CommandsTest)
#include "commands_test.moc"
