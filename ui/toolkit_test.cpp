// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The toolkit layer's text boxes: what the handlers read is what the box holds.

#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>

#include "ui/controls.h"
#include "ui/toolkit.h"
#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

class ToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  void multiLineBoxKeepsItsText_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("read");
    const QString same;
    QTest::newRow("empty") << "" << same;
    QTest::newRow("CR LF inside") << "ab\r\ncd" << same;
    QTest::newRow("CR LF at both ends") << "\r\nab\r\n" << same;
    QTest::newRow("blank lines only") << "\r\n\r\n\r\n" << same;
    QTest::newRow("no-break space") << QString::fromUtf16(u"a\u00A0b \u00A0") << same;
    QTest::newRow("tab and other control") << QString::fromUtf16(u"\ta\u0001b\u001F") << same;
    QTest::newRow("beyond the BMP") << QString::fromUtf16(u"x\U0001F600y") << same;
    QTest::newRow("leading byte-order mark") << QString::fromUtf16(u"\uFEFFab") << same;
    // Qt's document has one kind of paragraph end: a lone CR or LF becomes a line break.
    QTest::newRow("lone LF") << "a\nb\n"
                             << "a\r\nb\r\n";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\r\nb";
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\r\n\r\nb";
    QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b") << "a\r\nb";
  }
  void multiLineBoxKeepsItsText() {
    QFETCH(QString, set);
    QFETCH(QString, read);
    TextBox box;
    setBoxText(box, set.toStdU16String());
    QCOMPARE(QString::fromStdU16String(boxText(box)), read.isNull() ? set : read);
  }

  void typedLineBreaksReadAsCrLf() {
    TextBox box;
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, "one");
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, "two");
    QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);  // a line separator inside Qt
    QTest::keyClicks(&box, "three");
    QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(boxText(box), u"one\r\ntwo\r\nthree\r\n");
    QCOMPARE(box.toPlainText().size(), 14);  // each break one character inside Qt
  }

  void keyBoxKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("spaces around") << "  Heron#2  ";
    QTest::newRow("no-break space and accents") << QString::fromUtf16(u"\u00A0caf\u00E9\u20AC");
    QTest::newRow("tab") << "a\tb";
    // A QLineEdit stops at 32,767 characters unless told otherwise.
    QTest::newRow("longer than 32767") << QString(40000, QLatin1Char('k'));
  }
  void keyBoxKeepsEveryCharacter() {
    QFETCH(QString, key);
    KeyBox box;
    setBoxText(box, key.toStdU16String());
    QCOMPARE(QString::fromStdU16String(boxText(box)), key);
  }

  void keyBoxTakesTypedTextBeyondQtsDefaultLimit() {
    KeyBox box;
    box.show();
    box.setFocus();
    box.setText(QString(32767, QLatin1Char('k')));
    box.end(false);
    QTest::keyClicks(&box, "xyz");
    QCOMPARE(box.text().size(), 32770);
  }

  // Adding the rich text must leave the plain text as it was set, even where UTF-8 cannot
  // carry it: a Paste in this window gives back what Copy put there.
  void clipboardKeepsThePlainTextBesideTheRichText() {
    const char16_t broken[] = {0xDC00, u'a', 0xD800, u'\r', u'\n', u'\0', u'~', 0xDBFF};
    const std::u16string text(broken, std::size(broken));
    ClipboardContent content;
    content.setText(text, kPlainTextFormat);
    content.setText(text, kRichTextFormat);
    // Off Wayland the clipboard takes a write at once: Copy has nothing to tell.
    QVERIFY(clipboardWrite(std::move(content)));
    QVERIFY(clipboardHasFormat(kPlainTextFormat));
    QVERIFY(clipboardHasFormat(kRichTextFormat));
    const ClipboardText pasted = clipboardText();
    QCOMPARE(QString::fromStdU16String(pasted.text), QString::fromStdU16String(text));
    QVERIFY(!pasted.partLeftOut);
  }

  // A NUL and what follows it are read wherever the clipboard offers the text's UTF-8 bytes,
  // whatever its reading as text gives; where it offers none, the text is told as cut short.
  void clipboardTextKeepsANulAndWhatFollows_data() {
    using Types = std::vector<std::pair<QString, QByteArray>>;
    QTest::addColumn<Types>("types");
    QTest::addColumn<bool>("latin1");  // "text/plain" holds Latin-1
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("partLeftOut");
    const QString plain = QStringLiteral("text/plain");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    const QString x11 = QStringLiteral("UTF8_STRING");
    const auto withNuls = [](const char16_t* text, qsizetype size) {
      return QString::fromUtf16(text, size);
    };
    QTest::newRow("UTF-8 type") << Types{{utf8, QByteArray("abc\0def", 7)}} << false
                                << withNuls(u"abc\0def", 7) << false;
    QTest::newRow("UTF8_STRING beside Latin-1")
        << Types{{plain, QByteArray("caf\xE9\0d", 6)}, {x11, QByteArray("caf\xC3\xA9\0d", 7)}}
        << true << withNuls(u"caf\u00E9\0d", 6) << false;
    QTest::newRow("UTF-8 text/plain, NULs at both ends")
        << Types{{plain, QByteArray("\0a\0\0b\0", 6)}} << false << withNuls(u"\0a\0\0b\0", 6)
        << false;
    QTest::newRow("Latin-1 text/plain alone") << Types{{plain, QByteArray("caf\xE9\0def", 8)}}
                                              << true << QStringLiteral("caf\u00E9") << true;
    QTest::newRow("Latin-1 without a NUL")
        << Types{{plain, QByteArray("caf\xE9")}} << true << QStringLiteral("caf\u00E9") << false;
    QTest::newRow("UTF8_STRING alone") << Types{{QStringLiteral("UTF8_STRING"), QByteArray("Xq3")}}
                                       << false << QStringLiteral("Xq3") << false;
    QTest::newRow("no NUL") << Types{{plain, QByteArray("Xq3!\r\nB")}} << false
                            << QStringLiteral("Xq3!\r\nB") << false;
  }
  void clipboardTextKeepsANulAndWhatFollows() {
    using Types = std::vector<std::pair<QString, QByteArray>>;
    QFETCH(Types, types);
    QFETCH(bool, latin1);
    QFETCH(QString, text);
    QFETCH(bool, partLeftOut);
    QGuiApplication::clipboard()->setMimeData(new testing::CutAtNulMimeData(types, latin1));
    QVERIFY(clipboardHasFormat(kPlainTextFormat));
    const ClipboardText pasted = clipboardText();
    QCOMPARE(QString::fromStdU16String(pasted.text), text);
    QCOMPARE(pasted.partLeftOut, partLeftOut);
  }

  // Faces are asked for by the name of what is installed: the family itself, else its first
  // installed substitute, else the family as it was named.
  void installedFamilyNamesWhatIsInstalled_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("substitutes");
    QTest::addColumn<QString>("expected");
    const QStringList families = QFontDatabase::families();
    QVERIFY(families.size() >= 2);
    const QString first = families.front();
    const QString second = families.back();
    QTest::newRow("installed, its substitutes unasked") << first << QStringList{second} << first;
    QTest::newRow("installed, in another case")
        << first.toUpper() << QStringList{} << first.toUpper();
    QTest::newRow("missing, the first installed substitute")
        << QStringLiteral("Brelix Missing A")
        << QStringList{QStringLiteral("Brelix Missing B"), second, first} << second;
    QTest::newRow("missing, no substitute installed")
        << QStringLiteral("Brelix Missing C") << QStringList{QStringLiteral("Brelix Missing D")}
        << QStringLiteral("Brelix Missing C");
    QTest::newRow("missing, no substitutes") << QStringLiteral("Brelix Missing E") << QStringList{}
                                             << QStringLiteral("Brelix Missing E");
  }
  void installedFamilyNamesWhatIsInstalled() {
    QFETCH(QString, family);
    QFETCH(QStringList, substitutes);
    QFETCH(QString, expected);
    QFont::insertSubstitutions(family, substitutes);
    // Qt keeps substitutes in lower case; families are matched without regard to case.
    QCOMPARE(installedFamily(family).toCaseFolded(), expected.toCaseFolded());
    QFont::removeSubstitutions(family);
  }
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::ToolkitTest)
#include "toolkit_test.moc"
