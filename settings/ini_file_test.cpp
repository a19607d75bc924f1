// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The Qt-free reader against QSettings: for every settings file here, the tricky ones written out
// and many more put together from the pieces that INI files trip over, both keys are read the
// same way or refused for the same cause.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "settings/key_settings.h"
#include "testing/qsettings_key_reader.h"

namespace brelix {
namespace {

// Each file in a folder of its own: QSettings keeps what it read of a path.
class Folders {
 public:
  Folders() { EXPECT_TRUE(root_.isValid()); }
  ~Folders() { qunsetenv("XDG_CONFIG_HOME"); }

  // Writes `content` as the settings file of a new folder and points XDG_CONFIG_HOME at it.
  void write(const QByteArray& content) {
    folder_ = root_.filePath(QString::number(next_++));
    ASSERT_TRUE(QDir(folder_).mkpath(QStringLiteral("Brelix")));
    rewrite(content);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_));
  }

  // The same file with other content. REQUIRES: another size, by which QSettings sees the change.
  void rewrite(const QByteArray& content) {
    QFile out(folder_ + QStringLiteral("/Brelix/brelix.conf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(content), content.size());
  }

 private:
  QTemporaryDir root_;
  QString folder_;
  int next_ = 0;
};

std::string shown(const QByteArray& content) {
  std::string text;
  for (const char c : content) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      text += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    }
  }
  return text;
}

// QSettings reads bytes that are not UTF-8 as U+FFFD, and both programs refuse such a value
// instead.
bool refusedForWhatQSettingsReplaced(const Result<InitialKey, SettingsError>& mine,
                                     const Result<InitialKey, SettingsError>& qt) {
  return !mine.ok() && mine.error().cause == SettingsCause::kNotUtf8 && qt.ok() &&
         qt.value().text.find(u'\uFFFD') != std::u16string::npos;
}

// Whether a line of the file, as its line breaks end it, leaves a double quote open. QSettings
// then reads on into the next line, and the reference's own checks of the value's bytes (for
// UTF-8 and for a ";" outside quotes) see another value than QSettings does: these two refusals
// are compared only in files without such a line.
bool hasQuoteOpenAtALineBreak(const QByteArray& content) {
  bool quoted = false;
  for (qsizetype i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '\n' || c == '\r') {
      if (quoted) return true;
      quoted = false;
    }
  }
  return false;
}

bool isValueCheck(const Result<InitialKey, SettingsError>& key) {
  return !key.ok() && (key.error().cause == SettingsCause::kNotUtf8 ||
                       key.error().cause == SettingsCause::kUnquotedSemicolon);
}

constexpr char kMark[] = "\xEF\xBB\xBF";

// Qt 6.8 leaves a file's byte-order mark out of its first line, and so does the reader on every
// Qt; Qt 6.4 kept it there. On such a Qt, QSettings is asked about the file without its mark.
bool qtKeepsTheFilesMark(Folders& folders) {
  folders.write(QByteArray(kMark) + " InitialGroupKey=x\n");
  const Result<InitialKey, SettingsError> qt =
      testing::readInitialKeyWithQSettings(KeyRole::kGroup);
  return !(qt.ok() && qt.value().text == u"x");
}

// Both keys of the file, by both readers: true where they agree; a failure shows the file.
bool sameAnswers(Folders& folders, const QByteArray& content) {
  static const bool keepsMark = qtKeepsTheFilesMark(folders);
  folders.write(content);
  const Result<InitialKey, SettingsError> mineRead[] = {readInitialKey(KeyRole::kGroup),
                                                        readInitialKey(KeyRole::kDay)};
  if (keepsMark && content.startsWith(kMark)) folders.rewrite(content.mid(3));
  bool same = true;
  for (const KeyRole role : {KeyRole::kGroup, KeyRole::kDay}) {
    const Result<InitialKey, SettingsError>& mine = mineRead[role == KeyRole::kGroup ? 0 : 1];
    const Result<InitialKey, SettingsError> qt = testing::readInitialKeyWithQSettings(role);
    if (refusedForWhatQSettingsReplaced(mine, qt)) continue;
    if ((isValueCheck(mine) || isValueCheck(qt)) && hasQuoteOpenAtALineBreak(content)) continue;
    const bool agree = mine.ok() == qt.ok() && (mine.ok() ? mine.value().text == qt.value().text &&
                                                                mine.value().file == qt.value().file
                                                          : mine.error() == qt.error());
    EXPECT_TRUE(agree) << shown(content) << "\n  "
                       << (role == KeyRole::kGroup ? "group key: " : "key of the day: ")
                       << (mine.ok()
                               ? "read " + std::to_string(mine.value().text.size()) + " characters"
                               : "refused: " + causeText(mine.error()))
                       << "\n  QSettings: "
                       << (qt.ok()
                               ? "read " + std::to_string(qt.value().text.size()) + " characters"
                               : "refused: " + causeText(qt.error()));
    same = same && agree;
  }
  return same;
}

const QByteArray kG = "InitialGroupKey";
const QByteArray kD = "InitialKeyOfTheDay";

// Written out: one of each kind that INI files trip over.
const QByteArray kFiles[] = {
    // Escapes.
    kG + "=\\x41\\x4a\\x4A1\\xq\\x\n",
    kG + "=\"\\x263a \\x1F600 \\x10041\"\n",
    kG + "=\\101\\0\\7777\\8\n",
    kG + "=\"a\\\"b\\\\c\\n\\t\\r\\a\\b\\f\\v\\?\\'\\z\"\n",
    kG + "=a\\\nb\n" + kD + "=c\\\r\nd\n",
    kG + "=ab  \\\n",
    kG + "=ab  \\x\n",
    kG + "=ab  \\x41  \n",
    kG + "=\"ab  \"  \n",
    kG + "=a\\;b\n",
    kG + "=a\\,b\n",
    // Comments.
    ";" + kG + "=x\n" + kD + "=\"y\" ; z\n",
    kG + "=\"x\";\n" + kD + "=;\n",
    kG + "=\"x\" \"y\" ; z\n",
    kG + "=\"x\" y ; z\n",
    "  ; comment\n\t" + kG + " = \"x\" \n",
    kG + "=\"a;b\n" + kD + "=c\"\n",
    // Keys: %-encoded, cases, subgroups.
    "Initial%47roupKey=\"pct\"\n",
    "Initial%U0047roupKey=\"pct4\"\n",
    "Initial%g7roupKey=x\n%49nitialGroupKey=y\n",
    "initialgroupkey=low\nINITIALKEYOFTHEDAY=up\n",
    "General\\" + kG + "=sub\n\\" + kD + "=lead\n",
    "Initial%+47roupKey=a\nInitial% 47roupKey=b\nInitial%4 7roupKey=c\n",
    "Initial%U+047roupKey=a\nInitial%U0x47roupKey=b\nInitial%U 047roupKey=c\n",
    kG + "%=x\n" + kG + "%4=y\n",
    // Sections.
    "[General]\n" + kG + "=a\n[Other]\n" + kD + "=b\n[general]\n" + kD + "=c\n",
    "[%General]\n" + kG + "=pct\n[ GENERAL ]\n" + kD + "=d\n",
    "[%47eneral]\n" + kG + "=x\n",
    "[General\n" + kG + "=open\n",
    "[Other]]\n" + kG + "=x\n[]\n" + kD + "=y\n",
    "[General] trailing=1\n" + kG + "=x\n",
    "[Gen\"eral]\n" + kG + "=\"x\n[General]\n" + kD + "=y\n",
    "   [General]   ; c\n" + kG + "=x\n",
    // Duplicates: the last line wins, also across repeated sections.
    kG + "=first\n" + kG + "=second\n",
    "[General]\n" + kG + "=a\n[X]\n" + kG + "=b\n[General]\n" + kG + "=c\n",
    kG + "=a;b\n" + kG + "=\"ok\"\n",
    kG + "=\"ok\"\n" + kG + "=a;b\n",
    // Line ends, byte-order mark, blank lines.
    "\xEF\xBB\xBF " + kG + "=bom4\n" + kD + "=\xEF\xBB\xBF\"\xEF\xBB\xBFq\"\\n\xEF\xBB\xBFr\n",
    "\xEF\xBB\xBF[General]\n" + kG + "=bom5\n",
    "\xEF\xBB\xBF;c\n" + kG + "=bom6\n",
    "\r\n\r\n" + kG + "=\"cr\"\r" + kD + "=\"lf\"\n\r",
    "\xEF\xBB\xBF" + kG + "=bom\n",
    "\xEF\xBB\xBF\xEF\xBB\xBF" + kG + "=bom2\n",
    " \xEF\xBB\xBF" + kG + "=bom3\n",
    kG + "=\"no line end\"",
    kG + "=",
    kG + "\n",
    "garbage line\n" + kG + "=x\n",
    "=nokey\n" + kG + "=x\n",
    kG + "==x\n" + kD + "=a=b\n",
    // Typed values.
    kG + "=@Invalid()\n" + kD + "=@String(a b)\n",
    kG + "=\"@ByteArray(abc)\"\n" + kD + "=@@Variant(x)\n",
    kG + "=@Rect(1 2 3 4)\n" + kD + "=@Rect(1 2 3)\n",
    kG + "=@Size(1 2)\n" + kD + "=@Point(1 2 3)\n",
    kG + "=@Point(1 2)\n" + kD + "=@Size()\n",
    kG + "=@Variant()\n" + kD + "=@Variant(\\0)\n",
    kG + "=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n" + kD + "=@Variant(\\0\\0\\0\\n)\n",
    kG + "=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0H\\0i)\n" + kD +
        "=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x3\\0H\\0i)\n",
    kG + "=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xff)\n" + kD +
        "=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x8\\0H)\n",
    kG + "=@Variant(\\0\\0\\0\\x43\\0)\n" + kD + "=@Variant(\\0\\0\\0\\x80\\0)\n",
    kG + "=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0)\n" + kD + "=@Variant(\\0\\0\\0\\x1b)\n",
    kG + "=@DateTime(\\0\\0\\0\\n\\0\\0\\0\\0\\x2\\0x)\n" + kD + "=@DateTime(\\0\\0\\0\\x10\\0)\n",
    kG + "=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x2\\x263a)\n",
    kG + "=\"@\"\n" + kD + "=@x)\n",
    kG + "=@String(a,b)\n" + kD + "=\"@String(a,b)\"\n",
    // Quoted values with commas, lists, trailing spaces.
    kG + "=\"a, b\"\n" + kD + "=a, b\n",
    kG + "=\"a\", \"b\"\n" + kD + "=a,\n",
    kG + "=,\n" + kD + "=\"a\"b\n",
    kG + "=  spaced  \t\n" + kD + "=\"  kept  \"  \n",
    kG + "=a \"b\" c\n" + kD + "=\"a\" b\n",
    kG + "=a \"b\" c   \n" + kD + "=\"a\" b  \t \n",
    kG + "=\"a\"  b  ,\"c\" d  \n" + kD + "=x  \"y\"  \n",
    kG + "=\"unclosed\n" + kD + "=x\n",
    // Encodings.
    kG + "=\"caf\xC3\xA9\"\n" + kD + "=caf\xE9\n",
    kG + "=\"ok\" ; caf\xE9\n" + kD + "=\"a\n\xFF\"\n",
    kG + "=x\n" + kD + "=\xF0\x9F\x98\x80\xED\xA0\x80\n",
    "\xFF" + kG + "=x\n" + kD + "=\"\xC0\xAF\"\n",
    "Initial\xC3\xA9=x\n" + kG + "\xC3\xA9=y\n",
    // A NUL in the file.
    kG + "=a" + QByteArray(1, '\0') + "b\n" + kD + "=\"c" + QByteArray(1, '\0') + "\"\n",
    // The rows of the settings tests of both programs (cli/cli_test.cpp, ui/form1_test.cpp).
    "[General]\nInitialGroupKey=\"Swallow; 7\"\nInitialKeyOfTheDay=\"Mon, 3/4\"\n",
    "[General]\nInitialKeyOfTheDay=Mon, 3/4\n",
    "[General]\nInitialGroupKey=Swift\nInitialKeyOfTheDay=Fri; 08/6\n",
    "[General]\nInitialGroupKey=\"Caf\xE9\"\nInitialKeyOfTheDay=a;b\n",
    "[General]\nInitialGroupKey=" + QByteArray(6000, '~') + "\nInitialKeyOfTheDay=Mon\n",
    "InitialGroupKey=" + QByteArray(5838, '~') + "\n",
    "InitialGroupKey=" + QByteArray(5837, '~') + "\n",
    "InitialKeyOfTheDay=\"" + QByteArray(5838, '}') + "\"\n",
    "InitialGroupKey=Set key\n",
    "InitialGroupKey=\"Set; key\"\nInitialKeyOfTheDay=\"Set; key\"\n",
    "InitialGroupKey=\nInitialKeyOfTheDay=\n",
    "InitialGroupKey=Env key\nInitialKeyOfTheDay=Other\n",
    "[General]\nInitialGroupKey=\"Home group\"\nInitialKeyOfTheDay=\"Home; day 7\"\n",
};

TEST(IniFileTest, EachTrickyFileReadsAsQSettingsReadsIt) {
  Folders folders;
  for (const QByteArray& content : kFiles) sameAnswers(folders, content);
}

// Files put together from the pieces above at random (with a fixed seed, so that a failure is
// seen again): what no table lists by hand, such as quotes and escapes that span the lines.
TEST(IniFileTest, GeneratedFilesReadAsQSettingsReadsThem) {
  const std::vector<QByteArray> pieces = {
      kG,
      kD,
      "=",
      "\"",
      ";",
      ",",
      "\\",
      "\n",
      "\r",
      "\r\n",
      " ",
      "\t",
      "a",
      "Z~",
      "[",
      "]",
      "[General]\n",
      "[x]\n",
      "%47",
      "%U0049",
      "\\x4",
      "\\x",
      "\\1",
      "\\n",
      "\\\"",
      "@",
      "@Invalid()",
      "@String(",
      ")",
      "@Variant(\\0\\0\\0\\n",
      "@@",
      "\xC3\xA9",
      "\xFF",
      "\xE2\x82",
      "\xEF\xBB\xBF",
      "Initial",
      "GroupKey",
  };
  std::mt19937 random(20260101);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  Folders folders;
  int failures = 0;
  for (int n = 0; n < 4000; ++n) {
    QByteArray content;
    // Most files set a key, so that the value's rules are what is tried.
    if (n % 4 != 0) content = (n % 2 == 0 ? kG : kD) + "=";
    for (int k = length(random); k > 0; --k) content += pieces[piece(random)];
    // A few files are enough to show a fault.
    if (!sameAnswers(folders, content) && ++failures == 10) return;
  }
}

// The reader alone, for what readInitialKey does not show: a value that stands for none is
// still found, so that its bytes are checked.
TEST(IniFileTest, AValueThatStandsForNoneIsStillFound) {
  const IniSetting setting = readIniSetting("K=@Invalid()\n", "K");
  EXPECT_TRUE(setting.found);
  EXPECT_EQ(setting.kind, IniSetting::Kind::kAbsent);
  EXPECT_FALSE(readIniSetting("[K]\nX=1\n", "K").found);
}

}  // namespace
}  // namespace brelix
