// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The settings reader against settings files as users write them: what it takes, what it
// refuses and how it says so.

#include "settings/key_settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/qsettings_key_reader.h"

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
// The longest run of "~" that has a weighted sum: 126 * n * (n + 1) / 2 stays within
// 2,147,483,647 up to n = 5837.
const QByteArray kLongestKey(5837, '~');
const QByteArray kTooLongKey(5838, '~');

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
    {"longest key", "[General]\nInitialGroupKey=" + kLongestKey + "\n", kGroup,
     std::u16string(5837, u'~')},
    {"key too long",
     "[General]\nInitialGroupKey=" + kTooLongKey + "\n",
     kGroup,
     {},
     "the group key (GROK) is too long"},
    {"key of the day too long",
     "[General]\nInitialKeyOfTheDay=\"" + kTooLongKey + "\"\n",
     kDay,
     {},
     "the key of the day (KOD) is too long"},
    {"6,000 tildes",
     "[General]\nInitialGroupKey=" + QByteArray(6000, '~') + "\n",
     kGroup,
     {},
     "too long"},
    // Weighed by the code page's codes: 5,838 "~" pass the limit, 5,838 "}" (125) do not.
    {"long key of lower codes", "[General]\nInitialKeyOfTheDay=" + QByteArray(5838, '}') + "\n",
     kDay, std::u16string(5838, u'}')},
    {"the other key too long", "[General]\nInitialGroupKey=" + kTooLongKey + "\n", kDay,
     u"Fri; 08/6"},
};

// Each row by the reader and by the same reader done on QSettings, which must agree with it.
TEST(KeySettingsTest, ReadsOrRefusesEachValueAsWritten) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Settings settings;
    if (c.content) settings.write(*c.content);
    const Result<InitialKey, SettingsError> key = readInitialKey(c.role);
    const Result<InitialKey, SettingsError> qt = testing::readInitialKeyWithQSettings(c.role);
    ASSERT_EQ(key.ok(), qt.ok());
    if (key.ok()) {
      EXPECT_EQ(key.value().text, qt.value().text);
    } else {
      EXPECT_EQ(key.error(), qt.error());
    }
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

// Too long is told as the key box would tell it, without repeating the key.
TEST(KeySettingsTest, TheRefusalOfATooLongKeyNamesTheKeyAndNotItsText) {
  const Settings settings;
  settings.write("[General]\nInitialKeyOfTheDay=" + kTooLongKey +
                 "\nInitialGroupKey=" + kTooLongKey + "\n");
  const struct {
    KeyRole role;
    const char* text;
  } cases[] = {
      {kGroup, "the group key (GROK) is too long for the cipher; write a shorter key"},
      {kDay, "the key of the day (KOD) is too long for the cipher; write a shorter key"},
  };
  for (const auto& c : cases) {
    const Result<InitialKey, SettingsError> key = readInitialKey(c.role);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error(),
              (SettingsError{settings.file(), c.role, SettingsCause::kKeyTooLong, {}}));
    EXPECT_EQ(causeText(key.error()), c.text);
  }
}

// Bytes this process has read so far, as Linux counts them; none where /proc does not tell.
std::optional<long long> bytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return std::nullopt;
}

// A file past the limit is refused as a whole, for both keys, before it is read: a file of
// 1 MiB is still read, one byte more is not, nor a vast (sparse) one.
TEST(KeySettingsTest, ASettingsFileLargerThanOneMebibyteIsRefusedUnread) {
  const struct {
    const char* name;
    qint64 size;
    bool refused;
  } cases[] = {
      {"1 MiB", kSettingsFileLimit, false},
      {"1 MiB and a byte", kSettingsFileLimit + 1, true},
      {"8 GiB", qint64{8} << 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings;
    {
      // The keys first, then comment lines up to the size; a sparse file past a few MiB.
      QByteArray content = "[General]\nInitialGroupKey=\"Swift\"\nInitialKeyOfTheDay=Mon\n";
      const qint64 written = std::min<qint64>(c.size, kSettingsFileLimit + 1);
      while (content.size() < written) {
        content += ';' + QByteArray(std::min<qint64>(written - content.size() - 2, 70), 'x') + '\n';
      }
      content.truncate(written);
      settings.write(content);
      QFile file(settings.path());
      ASSERT_TRUE(file.resize(c.size));
      ASSERT_EQ(QFileInfo(settings.path()).size(), c.size);
    }
    for (const KeyRole role : {kGroup, kDay}) {
      const std::optional<long long> before = bytesRead();
      const Result<InitialKey, SettingsError> key = readInitialKey(role);
      const std::optional<long long> after = bytesRead();
      if (!c.refused) {
        ASSERT_TRUE(key.ok()) << causeText(key.error());
        EXPECT_EQ(key.value().text, role == kGroup ? u"Swift" : u"Mon");
        continue;
      }
      ASSERT_FALSE(key.ok()) << "read as a key of " << key.value().text.size() << " characters";
      EXPECT_EQ(key.error(),
                (SettingsError{settings.file(), std::nullopt, SettingsCause::kTooLarge, {}}));
      EXPECT_EQ(causeText(key.error()),
                "the settings file is larger than 1 MiB, which two keys never need");
      if (before && after) {
        EXPECT_LT(*after - *before, kSettingsFileLimit);
      }
    }
  }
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

// Sets or unsets environment variables for the object's lifetime, then puts them back.
class Environment {
 public:
  ~Environment() {
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
      set(saved->first, saved->second);
    }
  }
  // nullptr: unset.
  void set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    value == nullptr ? ::unsetenv(name) : ::setenv(name, value, 1);
  }

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The XDG rules on every Qt version: an XDG_CONFIG_HOME or a HOME that is not an absolute path
// is passed over, never read relative to the folder the program started in.
TEST(SettingsFileTest, ThePathFollowsTheXdgRules) {
  struct Case {
    const char* xdgConfigHome;  // nullptr: unset
    const char* home;           // nullptr: unset
    // "~" at the start: under the home folder of the user's passwd entry.
    const char* expected;
  };
  const Case kCases[] = {
      {"/x/conf", "/h", "/x/conf/Brelix/brelix.conf"},
      {"/x//c/", "/h", "/x//c/Brelix/brelix.conf"},  // as written, only no doubled "/"
      {"/", "/h", "/Brelix/brelix.conf"},
      {"/x/conf", nullptr, "/x/conf/Brelix/brelix.conf"},  // needs no home
      {"rel/conf", "/h", "/h/.config/Brelix/brelix.conf"},
      {"./conf", "/h", "/h/.config/Brelix/brelix.conf"},
      {"~/conf", "/h", "/h/.config/Brelix/brelix.conf"},  // no shell expands it
      {"", "/h", "/h/.config/Brelix/brelix.conf"},
      {nullptr, "/h", "/h/.config/Brelix/brelix.conf"},
      {nullptr, "/h/", "/h/.config/Brelix/brelix.conf"},
      {nullptr, "//h//x/../y", "/h/y/.config/Brelix/brelix.conf"},
      {nullptr, "/h/./z/.", "/h/z/.config/Brelix/brelix.conf"},
      {nullptr, "/", "/.config/Brelix/brelix.conf"},
      {nullptr, "/..", "/../.config/Brelix/brelix.conf"},
      {nullptr, nullptr, "~/.config/Brelix/brelix.conf"},
      {nullptr, "", "~/.config/Brelix/brelix.conf"},
      {nullptr, "rel/h", "~/.config/Brelix/brelix.conf"},
      {"rel/conf", nullptr, "~/.config/Brelix/brelix.conf"},
      {"", "", "~/.config/Brelix/brelix.conf"},
  };
  // Without an entry, or with a relative home in it, there is no settings file at all.
  const passwd* account = ::getpwuid(::getuid());
  const std::string accountHome = account != nullptr ? account->pw_dir : "";
  for (const Case& c : kCases) {
    Environment environment;
    environment.set("XDG_CONFIG_HOME", c.xdgConfigHome);
    environment.set("HOME", c.home);
    std::string expected = c.expected;
    if (expected.starts_with('~')) {
      expected = accountHome.starts_with('/') ? cleanPath(accountHome) + expected.substr(1) : "";
    }
    EXPECT_EQ(settingsFilePath(), expected)
        << "XDG_CONFIG_HOME=" << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)")
        << " HOME=" << (c.home ? c.home : "(unset)");
  }
}

// A user ID without a passwd entry (a container's) and without HOME has no settings file: both
// programs start from the shipped keys instead of reading one under "/" or the working folder.
TEST(SettingsFileTest, WithoutAnyHomeFolderThereIsNoSettingsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user ID without a passwd entry needs root";
  uid_t stranger = 60000;
  while (stranger > 1000 && ::getpwuid(stranger) != nullptr) --stranger;
  ASSERT_EQ(::getpwuid(stranger), nullptr);

  // The user ID is changed in a child, which reports through a pipe and its exit status.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    if (::setuid(stranger) != 0) ::_exit(2);
    const std::string path = settingsFilePath();
    const bool written =
        ::write(report[1], path.data(), path.size()) == static_cast<ssize_t>(path.size());
    const std::optional<InitialKey> key = keyWithoutSettingsFile(kGroup);
    ::_exit(written && key && key->text == kDefaultGroupKey && key->file.empty() ? 0 : 1);
  }
  ::close(report[1]);
  std::string path;
  char chunk[256];
  for (ssize_t got; (got = ::read(report[0], chunk, sizeof chunk)) > 0;) {
    path.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A user namespace that maps root alone (a rootless container) has no other user ID to take.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot take user ID " << stranger << " here";
  EXPECT_EQ(path, "");
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not the shipped group key without a settings file";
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
