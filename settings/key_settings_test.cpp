// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The settings reader against settings files as users write them: what it takes, what it
// refuses and how it says so.

#include "settings/key_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <string>

namespace brelix {
namespace {

// A settings folder of its own for each case: QSettings keeps what it read of a file.
class Settings {
 public:
  // `folder`: the settings folder's name inside the test's home, when not the home itself.
  explicit Settings(const QString& folder = {})
      : config_(folder.isEmpty() ? home_.path() : home_.filePath(folder)) {
    EXPECT_TRUE(home_.isValid());
    EXPECT_TRUE(QDir(config_).mkpath(QStringLiteral("Brelix")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_));
  }
  ~Settings() { qunsetenv("XDG_CONFIG_HOME"); }

  std::string file() const { return path().toStdString(); }
  QString path() const { return QDir(config_).filePath(QStringLiteral("Brelix/brelix.conf")); }

  void write(const QByteArray& content) const {
    QFile out(path());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
  }

 private:
  QTemporaryDir home_;
  QString config_;
};

struct Case {
  const char* name;
  std::optional<QByteArray> content;  // none: no settings file
  KeyRole role;
  std::optional<std::u16string> text;  // the key read, or none when refused
  const char* refusal = "";            // part of the message when refused
};

constexpr KeyRole kDay = KeyRole::kDay;
constexpr KeyRole kGroup = KeyRole::kGroup;
const char* const kQuoteIt = "put the value in double quotes";
const char* const kNotUtf8 = "not valid UTF-8";

const Case kCases[] = {
    {"no file", std::nullopt, kDay, u"Fri; 08/6"},
    {"no file, group key", std::nullopt, kGroup, u"Heron#2"},
    {"key absent", "[General]\nInitialGroupKey=\"Swift\"\n", kDay, u"Fri; 08/6"},
    {"quoted semicolon", "[General]\nInitialKeyOfTheDay=\"Fri; 08/6\"\n", kDay, u"Fri; 08/6"},
    {"unquoted semicolon", "[General]\nInitialKeyOfTheDay=Fri; 08/6\n", kDay, {}, kQuoteIt},
    {"unquoted semicolon, group key", "[General]\nInitialGroupKey=He;ron\n", kGroup, {}, kQuoteIt},
    {"semicolon first", "[General]\nInitialKeyOfTheDay=;Fri\n", kDay, {}, kQuoteIt},
    {"semicolon after a quoted part",
     "[General]\nInitialKeyOfTheDay=\"Fri\" 08; 6\n",
     kDay,
     {},
     kQuoteIt},
    {"empty value before a comment", "[General]\nInitialKeyOfTheDay= ; none\n", kDay, {}, kQuoteIt},
    {"comment after a quoted value", "[General]\nInitialKeyOfTheDay=\"Fri 08/6\" ; mine\n", kDay,
     u"Fri 08/6"},
    {"escaped quote inside the quotes", "[General]\nInitialKeyOfTheDay=\"a\\\";b\"\n", kDay,
     u"a\";b"},
    {"keys before any section are General", "InitialKeyOfTheDay=Fri; 08/6\n", kDay, {}, kQuoteIt},
    {"another section's key of the same name", "[Old]\nInitialKeyOfTheDay=Fri; 08/6\n", kDay,
     u"Fri; 08/6"},
    {"the other key's semicolon", "[General]\nInitialGroupKey=a;b\nInitialKeyOfTheDay=Mon\n", kDay,
     u"Mon"},
    {"commented-out line", "[General]\n;InitialKeyOfTheDay=a;b\nInitialKeyOfTheDay=\"x\"\n", kDay,
     u"x"},
    {"the last of two lines counts",
     "[General]\nInitialKeyOfTheDay=a;b\nInitialKeyOfTheDay=\"ok\"\n", kDay, u"ok"},
    {"CR LF line ends", "[General]\r\nInitialKeyOfTheDay=\"a;b\"\r\nInitialGroupKey=c;d\r\n", kDay,
     u"a;b"},
    {"CR LF line ends, unquoted", "[General]\r\nInitialKeyOfTheDay=a;b\r\n", kDay, {}, kQuoteIt},
    {"empty quoted value", "[General]\nInitialKeyOfTheDay=\"\"\n", kDay, u""},
    {"unquoted comma", "[General]\nInitialKeyOfTheDay=Fri, 08/6\n", kDay, {}, "not a single text"},
    {"UTF-8", "[General]\nInitialKeyOfTheDay=\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"\n", kDay,
     u"Caf\u00E9 \u20AC \U0001F600"},
    {"Latin-1 byte", "[General]\nInitialKeyOfTheDay=\"Caf\xE9\"\n", kDay, {}, kNotUtf8},
    {"cut sequence at the end",
     "[General]\nInitialKeyOfTheDay=\"x\xE2\x82\"\n",
     kDay,
     {},
     kNotUtf8},
    {"cut sequence at the file's end",
     "[General]\nInitialKeyOfTheDay=x\xE2\x82",
     kDay,
     {},
     kNotUtf8},
    {"overlong form", "[General]\nInitialKeyOfTheDay=\"\xC0\xAF\"\n", kDay, {}, kNotUtf8},
    {"surrogate half", "[General]\nInitialKeyOfTheDay=\"\xED\xA0\x80\"\n", kDay, {}, kNotUtf8},
    {"the other key not UTF-8", "[General]\nInitialGroupKey=\"\xFF\"\nInitialKeyOfTheDay=Mon\n",
     kDay, u"Mon"},
};

TEST(KeySettingsTest, ReadsOrRefusesEachValueAsWritten) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Settings settings;
    if (c.content) settings.write(*c.content);
    const Result<InitialKey, SettingsError> key = readInitialKey(c.role);
    if (c.text) {
      ASSERT_TRUE(key.ok()) << causeText(key.error());
      EXPECT_EQ(key.value().text, *c.text);
      EXPECT_EQ(key.value().file, settings.file());
    } else {
      ASSERT_FALSE(key.ok()) << "read as a key of " << key.value().text.size() << " characters";
      EXPECT_EQ(key.error().file, settings.file());
      EXPECT_EQ(key.error().key, c.role);
      EXPECT_NE(causeText(key.error()).find(c.refusal), std::string::npos)
          << causeText(key.error());
    }
  }
}

// The file is named once, the value's key and the example of the mend in the message.
TEST(KeySettingsTest, TheRefusalOfASemicolonSaysHowToMendIt) {
  const Settings settings;
  settings.write("[General]\nInitialKeyOfTheDay=Fri; 08/6\n");
  const Result<InitialKey, SettingsError> key = readInitialKey(kDay);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().cause, SettingsCause::kUnquotedSemicolon);
  EXPECT_EQ(causeText(key.error()),
            "the value holds a \";\" outside double quotes, where the settings file cuts it as a "
            "comment; put the value in double quotes, as in InitialKeyOfTheDay=\"...\"");
  // The key itself, a secret, is not repeated in the message.
  EXPECT_EQ(causeText(key.error()).find("08/6"), std::string::npos);
}

// A FIFO would block the start until some program wrote into it; it is refused without being
// opened, as is a folder in the file's place.
TEST(KeySettingsTest, ASettingsFileThatIsNotARegularFileIsRefusedAtOnce) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    const Settings settings;
    if (fifo) {
      ASSERT_EQ(mkfifo(QFile::encodeName(settings.path()).constData(), 0600), 0);
    } else {
      ASSERT_TRUE(QDir().mkpath(settings.path()));
    }
    for (const KeyRole role : {kGroup, kDay}) {
      const Result<InitialKey, SettingsError> key = readInitialKey(role);
      ASSERT_FALSE(key.ok());
      EXPECT_EQ(key.error().file, settings.file());
      EXPECT_EQ(key.error().key, std::nullopt);  // the file as a whole
      EXPECT_EQ(causeText(key.error()), "the settings file is not a regular file");
    }
  }
}

// The file, the key and the cause stay apart whatever the folder's name holds: a name with " ["
// or a line break is no key and no second line.
TEST(KeySettingsTest, TheFileTheKeyAndTheCauseAreFieldsWhateverTheFolderIsCalled) {
  for (const char* folder : {"cfg [x]", "cfg\nInitialKeyOfTheDay: forged"}) {
    SCOPED_TRACE(folder);
    const Settings settings{QString::fromUtf8(folder)};
    ASSERT_NE(settings.file().find(folder), std::string::npos);

    settings.write("[General]\nInitialKeyOfTheDay=Mon, 3/4\nInitialGroupKey=\"Swift\"\n");
    const Result<InitialKey, SettingsError> refused = readInitialKey(kDay);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              (SettingsError{settings.file(), kDay, SettingsCause::kNotSingleText, {}}));
    const Result<InitialKey, SettingsError> read = readInitialKey(kGroup);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().file, settings.file());

    ASSERT_TRUE(QFile::remove(settings.path()));
    ASSERT_TRUE(QDir().mkpath(settings.path()));
    const Result<InitialKey, SettingsError> whole = readInitialKey(kDay);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error(),
              (SettingsError{settings.file(), std::nullopt, SettingsCause::kNotRegularFile, {}}));
  }
}

// Read, never written: not even a missing file is created.
TEST(KeySettingsTest, ReadingWritesNothing) {
  const Settings settings;
  ASSERT_TRUE(readInitialKey(kDay).ok());
  EXPECT_FALSE(QFile::exists(settings.path()));
  const QByteArray content = "[General]\nInitialKeyOfTheDay=\"Fri; 08/6\"\n";
  settings.write(content);
  ASSERT_TRUE(readInitialKey(kDay).ok());
  QFile file(settings.path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), content);
}

// brelix-cli looks for the file without Qt, so its rule must give the path that QStandardPaths
// gives, in every environment; a difference would have it take the shipped defaults with a
// settings file in place.
TEST(SettingsFileTest, ThePathIsTheOneQtGivesInEveryEnvironment) {
  struct Environment {
    const char* xdgConfigHome;  // nullptr: unset
    const char* home;
  };
  const Environment kEnvironments[] = {
      {"/x/conf", "/h"},     {"rel/conf", "/h"},
      {"/x//c/", "/h"},      {"", "/h"},
      {nullptr, "/h/"},      {nullptr, "//h//x/../y"},
      {nullptr, "/h/./z/."}, {nullptr, "rel/h"},
      {nullptr, "../up/h"},  {nullptr, ""},
      {nullptr, nullptr},    {nullptr, "/.."},
  };
  const QByteArray savedHome = qgetenv("HOME");
  for (const Environment& e : kEnvironments) {
    const auto set = [](const char* name, const char* value) {
      value == nullptr ? qunsetenv(name) : qputenv(name, value);
    };
    set("XDG_CONFIG_HOME", e.xdgConfigHome);
    set("HOME", e.home);
    const QString qt = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/Brelix/brelix.conf");
    EXPECT_EQ(settingsFilePath(), qt.toStdString())
        << "XDG_CONFIG_HOME=" << (e.xdgConfigHome ? e.xdgConfigHome : "(unset)")
        << " HOME=" << (e.home ? e.home : "(unset)");
  }
  qunsetenv("XDG_CONFIG_HOME");
  qputenv("HOME", savedHome);
}

TEST(SettingsFileTest, CleanPathTidiesAsQtDoes) {
  for (const char* path : {"/", "//", "/a/b/", "a//b", "./a", "a/./b", "a/..", "../a", "a/../..",
                           "/../a", "/a/b/../../c", "a/b/../../../c", ".", ""}) {
    EXPECT_EQ(cleanPath(path), QDir::cleanPath(QString::fromLatin1(path)).toStdString())
        << '"' << path << '"';
  }
}

}  // namespace
}  // namespace brelix
