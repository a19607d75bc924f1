// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window Form1: its start-up, its key boxes, and Encript and Decript through the boxes.

#include <sys/stat.h>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "cipher/alphabet.h"
#include "message/pipeline.h"
#include "testing/keyed_engine.h"
#include "ui/initial_keys.h"
#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

using testing::button;
using testing::checkBox;
using testing::focusName;
using testing::keyBox;
using testing::MessageBoxAnswerer;
using testing::showWindow;
using testing::text;
using testing::textBox;
using testing::windowState;

constexpr char16_t kInitialCypher[] =
    u"Copy out going cypher text from here ande\r\n"
    u"               \r\n"
    u" Paste cypher text to be decoded to here\r\n";

// The engine alone, keyed as the window should be.
std::u16string engineCipher(std::u16string_view message, std::u16string_view groupKey,
                            std::u16string_view dayKey) {
  return KeyedEngine(groupKey, dayKey).cipherText(message);
}

std::u16string engineMessage(std::u16string_view cipher, bool webFix, std::u16string_view groupKey,
                             std::u16string_view dayKey) {
  return KeyedEngine(groupKey, dayKey).decrypt(cipher, webFix);
}

// Relative luminance and contrast ratio, as accessibility guidelines define them.
double luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Types `text` over the whole content of a key box that has the focus.
void retype(QLineEdit& box, const QString& text) {
  box.setFocus();
  box.selectAll();
  QTest::keyClicks(&box, text);
}

QString settingsFile() {
  return QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
      .filePath(QStringLiteral("Brelix/brelix.conf"));
}

void writeSettings(const QByteArray& content) {
  QDir().mkpath(QFileInfo(settingsFile()).path());
  QFile file(settingsFile());
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

QByteArray readSettings() {
  QFile file(settingsFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// XDG_CONFIG_HOME moved into `folder` under it for the object's lifetime.
class ConfigFolder {
 public:
  explicit ConfigFolder(const QString& folder) : usual_(qgetenv("XDG_CONFIG_HOME")) {
    if (!folder.isEmpty()) {
      qputenv("XDG_CONFIG_HOME", usual_ + '/' + QFile::encodeName(folder));
    }
  }
  ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", usual_); }
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;

 private:
  const QByteArray usual_;
};

class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QFile::remove(settingsFile()); }

  void controlsCarryTheirNamesAndCaptions() {
    Form1 window{InitialKeys{}};
    const struct {
      const char* name;
      const char* kind;
      const char* caption;  // text, or accessible name for a box or a caption-less check box
    } controls[] = {
        {"Frame1", "QFrame", ""},
        {"Label10", "QLabel", "Brelix"},
        {"Label11", "QLabel", "Ver 1.00"},
        {"Label5", "QLabel", "PUK"},
        {"Puk", "QLineEdit", "PUK"},
        {"Label4", "QLabel", "PIK"},
        {"Pik", "QLineEdit", "PIK"},
        {"PP_key", "QCheckBox", "Use Private Key / Public Key"},
        {"Label8", "QLabel", "Use Private Key / Public Key"},
        {"Line1", "QFrame", ""},
        {"GK_key", "QCheckBox", "Use Group Key & Key of the Day"},
        {"Label9", "QLabel", "Use Group Key && Key of the Day"},
        {"Label6", "QLabel", "GROK"},
        {"Grok", "QLineEdit", "GROK"},
        {"Label7", "QLabel", "KOD"},
        {"Kod", "QLineEdit", "KOD"},
        {"Frame2", "QFrame", ""},
        {"Label1", "QLabel", "Out Going Message"},
        {"Command5", "QPushButton", "New"},
        {"SrcMsg", "QPlainTextEdit", "Out Going Message"},
        {"Label2", "QLabel", "Cypher Text"},
        {"Command3", "QPushButton", "Paste"},
        {"Command1", "QPushButton", "Encript"},
        {"Command4", "QPushButton", "Copy"},
        {"Cypher", "QPlainTextEdit", "Cypher Text"},
        {"Command2", "QPushButton", "Decript"},
        {"Label3", "QLabel", "In Coming Message"},
        {"Web", "QCheckBox", "Web Fix"},
        {"InMsg", "QPlainTextEdit", "In Coming Message"},
    };
    for (const auto& expected : controls) {
      auto* widget = window.findChild<QWidget*>(QLatin1String(expected.name));
      QVERIFY2(widget != nullptr, expected.name);
      QVERIFY2(widget->inherits(expected.kind), expected.name);
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        caption = label->text();
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                 button && !button->text().isEmpty()) {
        caption = button->text();
      } else if (!widget->inherits("QFrame") || widget->inherits("QAbstractScrollArea")) {
        caption = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
      }
      QCOMPARE(caption, QString::fromUtf8(expected.caption));
    }
    // The doubled ampersand shows as one: the label's buddy makes it a mnemonic text.
    QCOMPARE(testing::control<QLabel>(window, "Label9").buddy(), &checkBox(window, "GK_key"));
  }

  void startsInItsInitialState() {
    const auto window = showWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "Brelix - Cypher Text encription & decription");
    QCOMPARE(text(*window, "SrcMsg"), u"Enter your message here.");
    QCOMPARE(text(*window, "Cypher"), kInitialCypher);
    QCOMPARE(text(*window, "Cypher").size(), 102u);
    QCOMPARE(text(*window, "InMsg"), u"View decoded messages here.\r\n");
    QCOMPARE(text(*window, "Grok"), u"Heron#2");
    QCOMPARE(text(*window, "Kod"), u"Fri; 08/6");
    QCOMPARE(keyBox(*window, "Puk").text(), "PPK f(PIK):");
    QCOMPARE(keyBox(*window, "Pik").text(), "Pink~Dusk");
    QVERIFY(checkBox(*window, "GK_key").isChecked());
    QVERIFY(checkBox(*window, "Web").isChecked());
    QVERIFY(!checkBox(*window, "PP_key").isChecked());
    for (const char* name : {"Puk", "Pik", "Label4", "Label5", "Label8"}) {
      QVERIFY2(!window->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    }
    QCOMPARE(focusName(), "SrcMsg");
  }

  void hasAFixedSizeAndNoMaximiseButton() {
    const auto window = showWindow();
    QVERIFY(window);
    const QSize client(456, 299);  // 6840 x 4488 twips
    QCOMPARE(window->size(), client);
    QCOMPARE(window->minimumSize(), client);
    QCOMPARE(window->maximumSize(), client);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    window->resize(800, 600);
    QCOMPARE(window->size(), client);
  }

  // Under a dark desktop theme the window keeps the light face its named colours were chosen
  // for: every enabled label and text box stays readable.
  void keepsItsLightFaceUnderADarkDesktopTheme() {
    const QPalette desktop = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35));  // a dark scheme's window face, with white text
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    {
      const auto window = showWindow();
      QVERIFY(window);
      const QImage shot = window->grab().toImage();
      const QColor face = shot.pixelColor(2, 2);  // the bare face of the window
      QVERIFY2(luminance(face) > 0.8, qPrintable(face.name()));
      for (const char* name : {"Label6", "Label7", "Label1", "Label2", "Label3", "Label9"}) {
        auto& label = testing::control<QLabel>(*window, name);
        const QColor ink = label.palette().color(QPalette::Active, QPalette::WindowText);
        QVERIFY2(contrast(ink, face) >= 7, name);
      }
      QCOMPARE(testing::control<QLabel>(*window, "Label6").palette().color(QPalette::WindowText),
               QColor(0x00, 0x00, 0x80));
      for (const char* name : {"SrcMsg", "Cypher", "InMsg"}) {
        const QPalette colours = textBox(*window, name).palette();
        QVERIFY2(contrast(colours.color(QPalette::Text), colours.color(QPalette::Base)) >= 7, name);
        QVERIFY2(luminance(colours.color(QPalette::Base)) > 0.9, name);
      }
      for (const char* name : {"Grok", "Kod"}) {
        const QPalette colours = keyBox(*window, name).palette();
        QVERIFY2(contrast(colours.color(QPalette::Text), colours.color(QPalette::Base)) >= 7, name);
      }
      // A theme switched while the window is open changes nothing either.
      dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
      QApplication::setPalette(dark);
      QCoreApplication::processEvents();
      QCOMPARE(window->grab().toImage().pixelColor(2, 2), face);
      QCOMPARE(textBox(*window, "Cypher").palette().color(QPalette::Base), QColor(Qt::white));
    }
    QApplication::setPalette(desktop);
  }

  void namedFacesResolveToSubstitutes() {
    Form1 window{InitialKeys{}};
    QVERIFY(QFontInfo(textBox(window, "Cypher").font()).fixedPitch());  // Courier New
    QVERIFY(!QFontInfo(textBox(window, "SrcMsg").font()).fixedPitch());
    const QString narrow = QFontInfo(testing::control<QLabel>(window, "Label11").font()).family();
    QVERIFY2(
        narrow.contains(QLatin1String("Narrow")) || narrow.contains(QLatin1String("Condensed")),
        qPrintable(narrow));
    QVERIFY(QFontInfo(testing::control<QLabel>(window, "Label11").font()).italic());
    QVERIFY(QFontInfo(button(window, "Command1").font()).bold());
  }

  void tabVisitsTheControlsInOrder() {
    const auto window = showWindow();
    QVERIFY(window);
    const QStringList cycle{"Cypher",   "InMsg", "Command1", "Command2", "PP_key",
                            "GK_key",   "Grok",  "Kod",      "Command3", "Command4",
                            "Command5", "Web",   "SrcMsg"};
    QStringList forward;
    for (int i = 0; i < cycle.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      forward << focusName();
    }
    QCOMPARE(forward, cycle);
    QStringList backward;
    for (int i = 0; i < cycle.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward.prepend(focusName());
    }
    QStringList expected = cycle;
    expected.move(expected.size() - 1, 0);
    QCOMPARE(backward, expected);
  }

  void initialKeysComeFromTheSettingsFile() {
    const QByteArray content =
        "[General]\nInitialGroupKey=\"Swallow; 7\"\nInitialKeyOfTheDay=\"Mon, 3/4\"\n";
    writeSettings(content);
    const InitialKeys keys = readInitialKeys();
    QVERIFY(keys.problems.empty());
    {
      const auto window = showWindow(keys);
      QVERIFY(window);
      QCOMPARE(text(*window, "Grok"), u"Swallow; 7");
      QCOMPARE(text(*window, "Kod"), u"Mon, 3/4");
      QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);
      QCOMPARE(text(*window, "Cypher"),
               engineCipher(u"Enter your message here.", u"Swallow; 7", u"Mon, 3/4"));
    }
    QCOMPARE(readSettings(), content);  // read, never written
  }

  void noSettingsFileGivesTheShippedDefaultsAndCreatesNone() {
    {
      const auto window = showWindow(readInitialKeys());
      QVERIFY(window);
      QCOMPARE(text(*window, "Grok"), u"Heron#2");
      QCOMPARE(text(*window, "Kod"), u"Fri; 08/6");
    }
    QVERIFY(!QFile::exists(settingsFile()));
  }

  // Each case's refusals in one box over the shown window; the boxes refused keep the defaults.
  void anUnusableSettingIsToldOverTheWindowAndTheDefaultServes_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("told");  // in the one message, in this order
    QTest::addColumn<QString>("grok");
    QTest::addColumn<QString>("kod");
    QTest::newRow("unquoted list") << QByteArray("[General]\nInitialKeyOfTheDay=Mon, 3/4\n")
                                   << QStringList{" [InitialKeyOfTheDay]: the value is not a single "
                                                  "text; put it in double quotes.",
                                                  "The KOD box starts with the shipped default."}
                                   << "Heron#2" << "Fri; 08/6";
    QTest::newRow("unquoted semicolon")
        << QByteArray("[General]\nInitialGroupKey=Swift\nInitialKeyOfTheDay=Fri; 08/6\n")
        << QStringList{" [InitialKeyOfTheDay]: the value holds a \";\" outside double quotes",
                       "put the value in double quotes, as in InitialKeyOfTheDay=\"...\".",
                       "The KOD box starts with the shipped default."}
        << "Swift"
        << "Fri; 08/6";
    QTest::newRow("both keys")
        << QByteArray("[General]\nInitialGroupKey=\"Caf\xE9\"\nInitialKeyOfTheDay=a;b\n")
        << QStringList{" [InitialGroupKey]: the value is not valid UTF-8",
                       "The GROK box starts with the shipped default.",
                       "[InitialKeyOfTheDay]: ", "The KOD box starts with the shipped default."}
        << "Heron#2"
        << "Fri; 08/6";
    // Told as any other setting, over the window, and never as a key box without its alphabet.
    QTest::newRow("a key too long")
        << ("[General]\nInitialGroupKey=" + QByteArray(6000, '~') + "\nInitialKeyOfTheDay=Mon\n")
        << QStringList{" [InitialGroupKey]: the group key (GROK) is too long for the cipher; "
                       "write a shorter key.\nThe GROK box starts with the shipped default."}
        << "Heron#2" << "Mon";
    QTest::newRow("a file over 1 MiB")
        << ("[General]\nInitialGroupKey=Swift\n;" + QByteArray(1 << 20, 'x') + "\n")
        << QStringList{": the settings file is larger than 1 MiB, which two keys never need.\n"
                       "Both key boxes start with the shipped defaults."}
        << "Heron#2" << "Fri; 08/6";
  }
  void anUnusableSettingIsToldOverTheWindowAndTheDefaultServes() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, told);
    QFETCH(QString, grok);
    QFETCH(QString, kod);
    writeSettings(content);
    const InitialKeys keys = readInitialKeys();
    MessageBoxAnswerer answerer;
    const auto window = showWindow(keys);
    QVERIFY(window);
    QTRY_COMPARE(answerer.seen.size(), 1u);
    const QString& message = answerer.seen[0].text;
    qsizetype at = 0;
    for (const QString& part : told) {
      at = message.indexOf(part, at);
      QVERIFY2(at >= 0, qPrintable(part + QLatin1String(" not in: ") + message));
    }
    QVERIFY(message.startsWith(settingsFile() + told.front()));
    QCOMPARE(answerer.seen[0].title, "Brelix MessageBox");
    QVERIFY(answerer.seen[0].overShownParent);
    QCOMPARE(text(*window, "Kod"), kod.toStdU16String());
    QCOMPARE(text(*window, "Grok"), grok.toStdU16String());
    QTest::qWait(50);
    QCOMPARE(answerer.seen.size(), 1u);  // told once
    // The keys the boxes start with serve at once.
    QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 1u);
    QCOMPARE(text(*window, "Cypher"), engineCipher(u"Enter your message here.",
                                                   grok.toStdU16String(), kod.toStdU16String()));
  }

  // One refusal for both boxes, whatever the settings folder is called: a name that holds " ["
  // or a line break makes no second refusal.
  void aSettingsFileThatIsNotARegularFileIsToldOnce_data() {
    QTest::addColumn<QString>("folder");  // the settings folder, under the usual one
    QTest::newRow("the usual folder") << QString();
    QTest::newRow("a folder named cfg [x]") << QStringLiteral("cfg [x]");
    QTest::newRow("a line break in the name") << QStringLiteral("cfg\nx");
  }
  void aSettingsFileThatIsNotARegularFileIsToldOnce() {
    QFETCH(QString, folder);
    const ConfigFolder config(folder);
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QVERIFY(mkfifo(QFile::encodeName(settingsFile()).constData(), 0600) == 0);
    const InitialKeys keys = readInitialKeys();
    QVERIFY(QFile::remove(settingsFile()));
    MessageBoxAnswerer answerer;
    const auto window = showWindow(keys);
    QVERIFY(window);
    QTRY_COMPARE(answerer.seen.size(), 1u);
    QCOMPARE(answerer.seen[0].text,
             settingsFile() + QLatin1String(": the settings file is not a regular file.\n"
                                            "Both key boxes start with the shipped "
                                            "defaults."));
    QVERIFY(answerer.seen[0].overShownParent);
    QCOMPARE(text(*window, "Grok"), u"Heron#2");
    QCOMPARE(text(*window, "Kod"), u"Fri; 08/6");
  }

  void emptyInitialKeysGetTheFillInTexts() {
    const auto window = showWindow(InitialKeys{u"", u"", {}});
    QVERIFY(window);
    QCOMPARE(text(*window, "Grok"), kGroupKeyFillIn);
    QCOMPARE(text(*window, "Kod"), kDayKeyFillIn);
    QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);
    QCOMPARE(text(*window, "Cypher"),
             engineCipher(u"Enter your message here.", std::u16string(kGroupKeyFillIn),
                          std::u16string(kDayKeyFillIn)));
  }

  void aKeyBoxDerivesItsAlphabetBeforeTheClickThatTookTheFocus_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::newRow("group key, Encript") << "Grok"
                                        << "Command1";
    QTest::newRow("key of the day, Encript") << "Kod"
                                             << "Command1";
    QTest::newRow("group key, Decript") << "Grok"
                                        << "Command2";
    QTest::newRow("key of the day, Decript") << "Kod"
                                             << "Command2";
  }
  void aKeyBoxDerivesItsAlphabetBeforeTheClickThatTookTheFocus() {
    QFETCH(QString, box);
    QFETCH(QString, button);
    const auto window = showWindow();
    QVERIFY(window);
    const std::u16string message = u"Meet at noon\r\nby the bridge\r\n";
    std::u16string groupKey = u"Heron#2", dayKey = u"Fri; 08/6";
    (box == "Grok" ? groupKey : dayKey) = u"Swallow 7";
    setBoxText(textBox(*window, "SrcMsg"), message);
    setBoxText(textBox(*window, "Cypher"), engineCipher(message, groupKey, dayKey));

    retype(keyBox(*window, qPrintable(box)), QStringLiteral("Swallow 7"));
    QTest::mouseClick(&testing::button(*window, qPrintable(button)), Qt::LeftButton);

    if (button == "Command1") {
      QCOMPARE(text(*window, "Cypher"), engineCipher(message, groupKey, dayKey));
    } else {
      QCOMPARE(text(*window, "InMsg"), message);
    }
  }

  void encriptWritesTheCipherTextAndTheEditedMessage_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("edited");
    QTest::newRow("unchanged") << "Hello, world!\r\nSee you"
                               << "Hello, world!\r\nSee you";
    QTest::newRow("leading breaks and grave accents") << "\r\n\r\nIt`s late\r\n\r\n\r\n"
                                                      << "It's late\r\n\r\n\r\n";
    QTest::newRow("line breaks only") << "\r\n\r\n"
                                      << "";
    QTest::newRow("beyond the tilde")
        << QString::fromUtf16(u"caf\u00E9 ~") << QString::fromUtf16(u"caf\u00E9 ~");
  }
  void encriptWritesTheCipherTextAndTheEditedMessage() {
    QFETCH(QString, message);
    QFETCH(QString, edited);
    const auto window = showWindow();
    QVERIFY(window);
    QPlainTextEdit& source = textBox(*window, "SrcMsg");
    setBoxText(source, message.toStdU16String());
    source.setFocus();
    source.moveCursor(QTextCursor::End);
    QTest::keyClick(&source, Qt::Key_Space);  // typed, so that the box has an undo history
    QTest::keyClick(&source, Qt::Key_Backspace);

    QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);

    QCOMPARE(QString::fromStdU16String(text(*window, "SrcMsg")), edited);
    QCOMPARE(text(*window, "Cypher"),
             engineCipher(message.toStdU16String(), u"Heron#2", u"Fri; 08/6"));
    // A message that needed no edit is not rewritten: the user keeps the undo history.
    QCOMPARE(source.document()->isUndoAvailable(), edited == message);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    const std::u16string first = text(*window, "Cypher");
    QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);
    QCOMPARE(text(*window, "Cypher"), first);
  }

  void decriptWritesTheMessageAndLeavesTheCipherText() {
    const auto window = showWindow();
    QVERIFY(window);
    const std::u16string message = u"Meet at noon\r\nby the bridge";
    std::u16string cipher = engineCipher(message, u"Heron#2", u"Fri; 08/6");
    cipher.insert(5, u"  ");  // as a web form might pad it
    cipher.insert(0, u" \r\n");
    setBoxText(textBox(*window, "Cypher"), cipher);

    QTest::mouseClick(&button(*window, "Command2"), Qt::LeftButton);
    QCOMPARE(text(*window, "InMsg"), message + u"\r\n");
    QCOMPARE(text(*window, "Cypher"), cipher);

    QTest::mouseClick(&checkBox(*window, "Web"), Qt::LeftButton);  // Web Fix off
    QTest::mouseClick(&button(*window, "Command2"), Qt::LeftButton);
    QCOMPARE(text(*window, "InMsg"), engineMessage(cipher, false, u"Heron#2", u"Fri; 08/6"));
    QVERIFY(text(*window, "InMsg") != message + u"\r\n");
    QCOMPARE(text(*window, "Cypher"), cipher);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void aKeyTooLongIsRefusedAndNothingChanges_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("error");
    QTest::newRow("group key") << "Grok" << int(CipherError::kGroupKeyTooLong);
    QTest::newRow("key of the day") << "Kod" << int(CipherError::kDayKeyTooLong);
  }
  void aKeyTooLongIsRefusedAndNothingChanges() {
    QFETCH(QString, box);
    QFETCH(int, error);
    const auto window = showWindow();
    QVERIFY(window);
    const std::string_view sentence = errorMessage(static_cast<CipherError>(error));
    const QString refusal = QString::fromUtf8(sentence.data(), qsizetype(sentence.size()));
    const QString longKey(6000, QLatin1Char('~'));  // weighted sum far beyond 2^31
    QLineEdit& keyBox = testing::keyBox(*window, qPrintable(box));
    keyBox.setFocus();
    keyBox.setText(longKey);
    const auto before = windowState(*window);

    // Once the message is closed, the focus is back in the refused box with all its key
    // selected, whichever way the focus left it.
    const auto mendsInTheBox = [&] {
      QTRY_COMPARE(window->focusWidget(), &keyBox);
      QCOMPARE(keyBox.selectedText(), longKey);
    };
    MessageBoxAnswerer answerer;
    QTest::keyClick(&keyBox, Qt::Key_Tab);  // the focus leaves the box
    QCOMPARE(answerer.seen.size(), 1u);
    mendsInTheBox();
    QTest::mouseClick(&button(*window, "Command1"), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 2u);
    mendsInTheBox();
    QTest::mouseClick(&button(*window, "Command2"), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 3u);
    mendsInTheBox();

    for (const auto& seen : answerer.seen) {
      QCOMPARE(seen.text, refusal);
      QCOMPARE(seen.title, "Brelix MessageBox");
      QCOMPARE(seen.icon, QMessageBox::NoIcon);
      QCOMPARE(seen.buttons, 1);
      QVERIFY(seen.okButton);
      QVERIFY(!seen.busyPointer);
    }
    QVERIFY(windowState(*window) == before);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void aKeyRefusedAsAMousePressTakesTheFocusIsToldOnceTheClickIsDone_data() {
    QTest::addColumn<QString>("pressed");
    QTest::newRow("Encript, which tells it itself") << "Command1";
    QTest::newRow("Paste") << "Command3";
    QTest::newRow("the outgoing message") << "SrcMsg";
  }
  void aKeyRefusedAsAMousePressTakesTheFocusIsToldOnceTheClickIsDone() {
    QFETCH(QString, pressed);
    const auto window = showWindow();
    QVERIFY(window);
    QLineEdit& grok = keyBox(*window, "Grok");
    grok.setFocus();
    grok.setText(QString(6000, QLatin1Char('~')));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto* target = window->findChild<QWidget*>(pressed);
    if (auto* box = qobject_cast<QPlainTextEdit*>(target)) target = box->viewport();

    MessageBoxAnswerer answerer;
    QTest::mouseClick(target, Qt::LeftButton);
    QTRY_COMPARE(answerer.seen.size(), 1u);
    QTest::qWait(50);
    QCOMPARE(answerer.seen.size(), 1u);
    const std::string_view sentence = errorMessage(CipherError::kGroupKeyTooLong);
    QCOMPARE(answerer.seen[0].text, QString::fromUtf8(sentence.data(), qsizetype(sentence.size())));
    // The click itself was not lost to the box, and the focus went back to the refused key.
    if (pressed == "Command3") QCOMPARE(text(*window, "Cypher"), u"pasted");
    QTRY_COMPARE(window->focusWidget(), &grok);
    QCOMPARE(grok.selectedText(), grok.text());
  }
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::Form1Test)
#include "form1_test.moc"
