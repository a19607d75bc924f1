// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-cli end to end: the built program run as a child process, with its settings file and
// environment under the test's control.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brelix/version.h"
#include "cipher/alphabet.h"
#include "message/pipeline.h"
#include "testing/keyed_engine.h"

namespace brelix {
namespace {

struct Outcome {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

std::u16string u16(const QByteArray& utf8) {
  return QString::fromUtf8(utf8).toStdU16String();
}

// What the window would show for a file's UTF-8 text: LF or CR LF as the CR LF line break.
std::u16string asBoxText(const QByteArray& utf8) {
  QString text = QString::fromUtf8(utf8);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text.toStdU16String();
}

// The file form of a text: each CR LF as LF.
QByteArray asFileText(const std::u16string& text) {
  QString s = QString::fromStdU16String(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s.toUtf8();
}

// The engine's cipher text for a message under two keys, as brelix-cli should write it.
QByteArray engineCipherText(const QByteArray& message, std::u16string_view group,
                            std::u16string_view day) {
  return asFileText(KeyedEngine(group, day).cipherText(asBoxText(message)));
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral(".config/Brelix")));
    ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("work")));
  }

  QString path(const QString& name) const { return home_.filePath(QStringLiteral("work/") + name); }
  QString settingsPath() const {
    return home_.filePath(QStringLiteral(".config/Brelix/brelix.conf"));
  }

  QString writeFile(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // The settings file as a user would write it.
  void writeSettings(const QByteArray& body) const {
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + body);
  }

  // Runs brelix-cli with its home, settings folders and key variables under the test's control.
  Outcome run(const QStringList& arguments, const QByteArray& input = {},
              const std::map<QString, QByteArray>& variables = {}) const {
    // Through the test's own environment, which keeps a value's bytes as they are even when
    // they are not UTF-8.
    for (const auto& [name, value] : variables) qputenv(name.toLocal8Bit(), value);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) qunsetenv(name.toLocal8Bit());
    for (const char* name : {"BRELIX_GROK", "BRELIX_KOD"}) {
      if (!variables.contains(QString::fromLatin1(name)))
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       home_.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home_.filePath(QStringLiteral("xdg")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home_.filePath(QStringLiteral("work")));
    process.start(QStringLiteral(BRELIX_CLI), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  QStringList workFiles() const {
    return QDir(home_.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden);
  }

  QTemporaryDir home_;
};

const QByteArray kMessage = "Meet me at the bridge\nat 08:30 {sharp}\n";

TEST_F(CliTest, EncryptGivesTheEngineCipherText) {
  const QByteArray messages[] = {
      kMessage,
      "",
      "two\nlines\r\nmixed\n\n\n",
      "\n\nleading line breaks, a `grave` and a tab\t.",
      "caf\xC3\xA9, \xE2\x82\xAC and \xF0\x9F\x98\x80 ~\n",
  };
  for (const QByteArray& message : messages) {
    const QByteArray expected = engineCipherText(message, u"Heron#2", u"Fri; 08/6");
    const Outcome fromStdin = run({QStringLiteral("encrypt")}, message);
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err.toStdString();
    EXPECT_EQ(fromStdin.out, expected) << message.toStdString();
    EXPECT_EQ(fromStdin.err, QByteArray());

    const QString file = writeFile(QStringLiteral("message.txt"), message);
    EXPECT_EQ(run({QStringLiteral("encrypt"), file}).out, expected);
    const Outcome toFile =
        run({QStringLiteral("encrypt"), QStringLiteral("-o"), QStringLiteral("out.txt"), file});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, QByteArray());
    QFile written(path(QStringLiteral("out.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
  }
}

TEST_F(CliTest, RoundTripDiffersOnlyAsDocumented) {
  struct Case {
    QByteArray message;
    QByteArray expected;
  };
  const Case cases[] = {
      {kMessage, kMessage},
      {"", "\n"},
      {"\n\nleading line breaks go\n", "leading line breaks go\n"},
      {"a `grave` accent\n", "a 'grave' accent\n"},
      {"caf\xC3\xA9 ~ \xF0\x9F\x98\x80 \xE2\x82\xAC\x7F\n", "caf~ ~ ~~ ~~\n"},
      {"trailing blank lines\n\n\n\n", "trailing blank lines\n"},
      {"no final line break", "no final line break\n"},
      {"abc     ", "abc\n"},           // eight printable characters lose their trailing spaces
      {"abc    ", "abc    \n"},        // seven keep them
      {"a\tb\r\nc\r\n", "a\tb\nc\n"},  // CR LF in, LF out
      // The CR just before a line break is lost: written before the cipher text's LF, it reads
      // back as the CR of CR LF. Only the last of several goes.
      {"ab\r\r\ncd\n", "ab\ncd\n"},
      {"ab\r\r\r\ncd\n", "ab\r\ncd\n"},
  };
  for (const Case& c : cases) {
    const Outcome encrypted = run({QStringLiteral("encrypt")}, c.message);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err.toStdString();
    for (const QStringList& options :
         {QStringList{QStringLiteral("decrypt")},
          QStringList{QStringLiteral("decrypt"), QStringLiteral("--no-web-fix")}}) {
      const Outcome decrypted = run(options, encrypted.out);
      EXPECT_EQ(decrypted.status, 0) << decrypted.err.toStdString();
      EXPECT_EQ(decrypted.out, c.expected)
          << c.message.toStdString() << " with " << options.join(' ').toStdString();
    }
  }
}

TEST_F(CliTest, ExactTranslatesNoLineBreaks) {
  // A lone CR or LF is layout in the cipher text and comes back in its place; CR LF stays CR LF.
  const QByteArray message = "lone\nLF, lone\rCR, pair\r\nend";
  const Outcome encrypted = run({QStringLiteral("encrypt"), QStringLiteral("--exact")}, message);
  ASSERT_EQ(encrypted.status, 0);
  const std::u16string group = u"Heron#2", day = u"Fri; 08/6";
  EXPECT_EQ(u16(encrypted.out), KeyedEngine(group, day).cipherText(u16(message)));

  const Outcome decrypted =
      run({QStringLiteral("decrypt"), QStringLiteral("--exact")}, encrypted.out);
  EXPECT_EQ(decrypted.out, message + "\r\n");

  // Without --exact the same bytes are read as a desktop text box would: LF and CR LF are line
  // breaks, written back as LF; the lone CR stays.
  const Outcome translated = run({QStringLiteral("encrypt")}, message);
  EXPECT_EQ(translated.out, engineCipherText(message, group, day));
  EXPECT_EQ(run({QStringLiteral("decrypt")}, translated.out).out,
            "lone\nLF, lone\rCR, pair\nend\n");
}

TEST_F(CliTest, WebFixDropsSpacesUnlessTurnedOff) {
  const QByteArray cipher = run({QStringLiteral("encrypt")}, kMessage).out;
  QByteArray spaced = cipher;
  spaced.insert(5, "  ").insert(0, " ").replace("\n", " \n");
  EXPECT_EQ(run({QStringLiteral("decrypt")}, spaced).out, kMessage);

  const QByteArray jumble =
      asFileText(KeyedEngine(u"Heron#2", u"Fri; 08/6").decrypt(asBoxText(spaced), false));
  EXPECT_NE(jumble, kMessage);
  EXPECT_EQ(run({QStringLiteral("decrypt"), QStringLiteral("--no-web-fix")}, spaced).out, jumble);
}

TEST_F(CliTest, KeysComeFromFileThenEnvironmentThenSettingsThenDefaults) {
  struct Source {
    std::optional<QByteArray> file;         // content of --grok-file / --kod-file
    std::optional<QByteArray> environment;  // BRELIX_GROK / BRELIX_KOD
    std::optional<QByteArray> setting;      // line of the settings file, after "Key="
  };
  struct Case {
    const char* what;
    Source source;
    std::u16string groupKey;  // the key expected when the source is the group key's
    std::u16string dayKey;    // ... and when it is the key of the day's
  };
  const Case cases[] = {
      {"shipped defaults", {}, u"Heron#2", u"Fri; 08/6"},
      {"settings", {{}, {}, "\"Set; key\""}, u"Set; key", u"Set; key"},
      {"environment over settings", {{}, "Env key", "Other"}, u"Env key", u"Env key"},
      {"file over environment", {"File key", "Env key", "Other"}, u"File key", u"File key"},
      {"one final CR LF of a file goes", {"File key\r\n", {}, {}}, u"File key", u"File key"},
      {"only one final line break goes", {"File key\n\r\n", {}, {}}, u"File key\n", u"File key\n"},
      {"a leading byte-order mark goes",
       {"\xEF\xBB\xBF"
        "File key\n",
        {},
        {}},
       u"File key",
       u"File key"},
      {"a byte-order mark alone: fill-in text",
       {"\xEF\xBB\xBF", {}, {}},
       u" - - - ",
       u"Vvinu w Qui!"},
      {"only the first byte-order mark goes",
       {"\xEF\xBB\xBF\xEF\xBB\xBFk", {}, {}},
       u"\uFEFFk",
       u"\uFEFFk"},
      {"non-ASCII key",
       {"Gr\xC3\xBC\xC3\x9F"
        "e",
        {},
        {}},
       u"Gr\u00FC\u00DFe",
       u"Gr\u00FC\u00DFe"},
      {"empty file: fill-in text", {"", "Env key", {}}, u" - - - ", u"Vvinu w Qui!"},
      {"set but empty variable: fill-in", {{}, "", "Other"}, u" - - - ", u"Vvinu w Qui!"},
      {"empty setting: fill-in", {{}, {}, ""}, u" - - - ", u"Vvinu w Qui!"},
      {"spaces are a key", {{}, "   ", {}}, u"   ", u"   "},
  };
  for (const Case& c : cases) {
    for (const bool group : {true, false}) {
      QStringList arguments{QStringLiteral("encrypt")};
      std::map<QString, QByteArray> variables;
      const char* setting = group ? "InitialGroupKey=" : "InitialKeyOfTheDay=";
      writeSettings(c.source.setting ? setting + *c.source.setting + "\n" : QByteArray());
      if (c.source.file) {
        arguments << (group ? QStringLiteral("--grok-file") : QStringLiteral("--kod-file"))
                  << writeFile(QStringLiteral("key.txt"), *c.source.file);
      }
      if (c.source.environment) {
        variables[group ? QStringLiteral("BRELIX_GROK") : QStringLiteral("BRELIX_KOD")] =
            *c.source.environment;
      }
      const Outcome outcome = run(arguments, kMessage, variables);
      EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
      const QByteArray expected = group ? engineCipherText(kMessage, c.groupKey, u"Fri; 08/6")
                                        : engineCipherText(kMessage, u"Heron#2", c.dayKey);
      EXPECT_EQ(outcome.out, expected) << c.what << (group ? " (group key)" : " (key of the day)");
    }
  }
}

TEST_F(CliTest, ErrorsSayWhatAndWhereAndWriteNothing) {
  const QString badUtf8 = writeFile(QStringLiteral("bad.txt"), "fine\n\xC3(");
  const QString tooLong = writeFile(QStringLiteral("long.txt"), QByteArray(5838, '~'));
  const QString badKey = writeFile(QStringLiteral("badkey.txt"), "k\xFF");
  // The offset counts the byte-order mark, which is dropped.
  const QString badMarkedKey = writeFile(QStringLiteral("badmarked.txt"), "\xEF\xBB\xBFk\xFF");
  const QString missing = path(QStringLiteral("missing.txt"));
  struct Case {
    QStringList arguments;
    QByteArray input;
    std::map<QString, QByteArray> variables;
    QByteArray settings;
    int status;
    QString message;  // the whole line after "brelix-cli: "
  };
  const QString encrypt = QStringLiteral("encrypt");
  const QString decrypt = QStringLiteral("decrypt");
  const Case cases[] = {
      {{encrypt},
       "ok\n\xE2\x82",
       {},
       {},
       1,
       QStringLiteral("standard input: invalid UTF-8 at byte offset 3")},
      {{decrypt, badUtf8}, {}, {}, {}, 1, badUtf8 + ": invalid UTF-8 at byte offset 5"},
      {{encrypt, missing}, {}, {}, {}, 1, "cannot open " + missing + ": No such file or directory"},
      {{encrypt, QStringLiteral("--grok-file"), missing},
       "x",
       {},
       {},
       1,
       "cannot open " + missing + " (--grok-file): No such file or directory"},
      {{encrypt, QStringLiteral("--kod-file"), badKey},
       "x",
       {},
       {},
       1,
       badKey + " (--kod-file): invalid UTF-8 at byte offset 1"},
      {{encrypt, QStringLiteral("--grok-file"), badMarkedKey},
       "x",
       {},
       {},
       1,
       badMarkedKey + " (--grok-file): invalid UTF-8 at byte offset 4"},
      {{decrypt},
       "x",
       {{QStringLiteral("BRELIX_GROK"), "ab\xC3"}},
       {},
       1,
       QStringLiteral("BRELIX_GROK: invalid UTF-8 at byte offset 2")},
      {{encrypt, QStringLiteral("--grok-file"), tooLong},
       "x",
       {},
       {},
       1,
       tooLong + " (--grok-file): The group key (GROK) is too long."},
      {{decrypt},
       "x",
       {{QStringLiteral("BRELIX_KOD"), QByteArray(5838, '~')}},
       {},
       1,
       QStringLiteral("BRELIX_KOD: The key of the day (KOD) is too long.")},
      {{encrypt},
       "x",
       {},
       "InitialGroupKey=" + QByteArray(5838, '~') + "\n",
       1,
       settingsPath() + " [InitialGroupKey]: the group key (GROK) is too long for the cipher; "
                        "write a shorter key"},
      {{encrypt},
       "x",
       {},
       "[General]\nInitialGroupKey=Swift\n;" + QByteArray(1 << 20, 'x') + "\n",
       1,
       settingsPath() + ": the settings file is larger than 1 MiB, which two keys never need"},
      {{encrypt},
       "x",
       {},
       "InitialKeyOfTheDay=Fri, 08/6\n",
       1,
       settingsPath() + " [InitialKeyOfTheDay]: the value is not a single text; put it in "
                        "double quotes"},
      // The shipped default as a user would write it: unquoted, the file would cut it at ";".
      {{encrypt},
       "x",
       {},
       "InitialKeyOfTheDay=Fri; 08/6\n",
       1,
       settingsPath() + " [InitialKeyOfTheDay]: the value holds a \";\" outside double quotes, "
                        "where the settings file cuts it as a comment; put the value in double "
                        "quotes, as in InitialKeyOfTheDay=\"...\""},
      {{decrypt},
       "x",
       {},
       "InitialGroupKey=\"Caf\xE9\"\n",
       1,
       settingsPath() +
           " [InitialGroupKey]: the value is not valid UTF-8; save the settings file as UTF-8"},
      // Usage errors.
      {{}, {}, {}, {}, 2, QStringLiteral("No command given. Try 'brelix-cli --help'.")},
      {{QStringLiteral("scramble")},
       {},
       {},
       {},
       2,
       QStringLiteral("Unknown command 'scramble'. Try 'brelix-cli --help'.")},
      {{encrypt, QStringLiteral("--bogus"), QStringLiteral("secret")},
       {},
       {},
       {},
       2,
       QStringLiteral("unrecognized option '--bogus'. Try 'brelix-cli --help'.")},
      {{encrypt, QStringLiteral("a.txt"), QStringLiteral("b.txt")},
       {},
       {},
       {},
       2,
       QStringLiteral("Unexpected argument 'b.txt'. Try 'brelix-cli --help'.")},
      {{encrypt, QStringLiteral("--no-web-fix")},
       {},
       {},
       {},
       2,
       QStringLiteral("--no-web-fix applies to decrypt only. Try 'brelix-cli --help'.")},
      {{encrypt, QStringLiteral("-o")},
       {},
       {},
       {},
       2,
       QStringLiteral("option requires an argument -- 'o'. Try 'brelix-cli --help'.")},
      {{encrypt, QStringLiteral("--kod-file=")},
       {},
       {},
       {},
       2,
       QStringLiteral("--kod-file needs a file name. Try 'brelix-cli --help'.")},
  };
  for (const Case& c : cases) {
    writeSettings(c.settings);
    const QStringList before = workFiles();
    const Outcome outcome = run(c.arguments, c.input, c.variables);
    EXPECT_EQ(outcome.status, c.status) << c.message.toStdString();
    EXPECT_EQ(QString::fromUtf8(outcome.err), "brelix-cli: " + c.message + "\n");
    EXPECT_EQ(outcome.out, QByteArray()) << c.message.toStdString();

    // With -o, the file that was there stays as it was and nothing new appears beside it.
    if (c.status != 1) continue;
    const QString out = writeFile(QStringLiteral("out.txt"), "earlier result\n");
    const Outcome toFile =
        run(QStringList(c.arguments) << QStringLiteral("-o") << out, c.input, c.variables);
    EXPECT_EQ(toFile.status, 1);
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier result\n") << c.message.toStdString();
    EXPECT_EQ(workFiles(), QStringList(before) << QStringLiteral("out.txt"))
        << c.message.toStdString();
    ASSERT_TRUE(QFile::remove(out));

    const Outcome toNewFile =
        run(QStringList(c.arguments) << QStringLiteral("-o") << QStringLiteral("new.txt"), c.input,
            c.variables);
    EXPECT_EQ(toNewFile.status, 1);
    EXPECT_EQ(workFiles(), before) << c.message.toStdString();
  }
}

TEST_F(CliTest, OutputIntoAPipeIsWrittenNotReplaced) {
  // Renaming a finished file over the target would turn /dev/null or a FIFO into a plain file.
  const QByteArray fifo = QFile::encodeName(path(QStringLiteral("fifo")));
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  // Held open for reading and writing, the pipe neither blocks the writer nor loses its bytes.
  const int pipe = open(fifo.constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  const Outcome outcome = run(
      {QStringLiteral("encrypt"), QStringLiteral("-o"), QString::fromLocal8Bit(fifo)}, kMessage);
  EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
  char bytes[4096];
  const ssize_t got = read(pipe, bytes, sizeof bytes);
  close(pipe);
  EXPECT_EQ(QByteArray(bytes, got > 0 ? static_cast<qsizetype>(got) : 0),
            engineCipherText(kMessage, u"Heron#2", u"Fri; 08/6"));
  struct stat status = {};
  ASSERT_EQ(stat(fifo.constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(CliTest, UnwritableOutputIsAnError) {
  const QString out = path(QStringLiteral("no-such-folder/out.txt"));
  const Outcome outcome = run({QStringLiteral("encrypt"), QStringLiteral("-o"), out}, kMessage);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.err.startsWith(("brelix-cli: cannot write " + out).toUtf8()))
      << outcome.err.toStdString();
  EXPECT_EQ(outcome.err.count('\n'), 1);
  EXPECT_EQ(outcome.out, QByteArray());
}

// Loading Qt takes longer than enciphering a short message: brelix-cli reads its settings file
// without it, as it runs without one.
TEST_F(CliTest, QtIsNeverLoaded) {
  const auto loadsQt = [&] {
    const Outcome outcome = run({QStringLiteral("encrypt")}, kMessage, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    // The dynamic linker's report, which shows that it was asked at all.
    EXPECT_TRUE(outcome.err.contains("libc.so")) << outcome.err.toStdString();
    return outcome.err.contains("libQt6Core");
  };
  EXPECT_FALSE(loadsQt());
  writeSettings("InitialGroupKey=Set key\n");
  EXPECT_FALSE(loadsQt());
  EXPECT_EQ(run({QStringLiteral("encrypt")}, kMessage).out,
            engineCipherText(kMessage, u"Set key", u"Fri; 08/6"));
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome version = run({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, QByteArray("brelix-cli " BRELIX_VERSION "\n"));

  const Outcome help = run({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"encrypt|decrypt", "--grok-file", "--kod-file", "BRELIX_GROK", "--exact",
                           "--no-web-fix", "-o, --output"}) {
    EXPECT_TRUE(help.out.contains(part)) << part;
  }
}

// A run of brelix-cli started without QProcess, for what QProcess cannot give the child:
// arguments that are not UTF-8, closed standard streams, a program in between (a shell).
struct RawRun {
  std::vector<std::string> arguments;  // after the program's name
  std::string input;
  bool closeStdin = false;
  bool closeStdout = false;
  bool closeStderr = false;
  std::vector<std::string> environment;  // NAME=value, on top of the test's own
  std::string program = BRELIX_CLI;
  int descriptor3 = -1;  // given to the child as its descriptor 3, when set
};

struct RawOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

bool exists(const std::string& path) {
  struct stat status = {};
  return lstat(path.c_str(), &status) == 0;
}

// How a fixture of testing/ is preloaded into brelix-cli. Under qemu-user the shell and the script
// in between are the build machine's programs, whose loader cannot take the fixture and says so on
// standard error; qemu sets the variable for brelix-cli alone.
#if defined(BRELIX_CLI_UNDER_QEMU)
constexpr char kPreload[] = "QEMU_SET_ENV=LD_PRELOAD=";
#else
constexpr char kPreload[] = "LD_PRELOAD=";
#endif

// In a ThreadSanitizer build brelix-cli cannot start under `ulimit -v`: the sanitizer reserves
// more address space than any such limit allows. Nor under a fixture that replaces mmap: the
// sanitizer's run-time library maps its memory while it starts, and the fixture's mmap then runs
// before the sanitizer can run any instrumented code.
#if defined(BRELIX_CLI_UNDER_TSAN)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
constexpr char kNoAddressLimit[] = "ThreadSanitizer cannot start under ulimit -v";
constexpr char kNoMmapFixture[] = "ThreadSanitizer cannot start under a fixture that replaces mmap";

class CliFaultTest : public CliTest {
 protected:
  // Qt cannot name, and so cannot remove, files whose names are not UTF-8.
  void TearDown() override { std::filesystem::remove_all(work("")); }

  // A path under the work folder, as bytes.
  std::string work(std::string_view name) const {
    return path(QString()).toStdString() + std::string(name);
  }

  // The environment that loads `fault` (a fixture of testing/) into brelix-cli.
  static std::vector<std::string> preloaded(const std::string& fault) {
    // The fixture comes before the sanitizers' run-time library, which then need not be first.
    return {kPreload + fault,
            "ASAN_OPTIONS=" +
                std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                ":verify_asan_link_order=0"};
  }

  RawOutcome spawn(const RawRun& run) const {
    const pid_t pid = start(run);
    if (pid <= 0) return {};
    return wait(run, pid);
  }

  // Starts a run; wait() ends it. Returns its process id, or 0 when it did not start.
  pid_t start(const RawRun& run) const {
    const std::string io = home_.filePath(QStringLiteral("io-")).toStdString();
    writeAll(io + "in", run.input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const struct {
      int fd;
      bool closed;
      std::string file;
      int flags;
    } streams[] = {{0, run.closeStdin, io + "in", O_RDONLY},
                   {1, run.closeStdout, io + "out", O_WRONLY | O_CREAT | O_TRUNC},
                   {2, run.closeStderr, io + "err", O_WRONLY | O_CREAT | O_TRUNC}};
    for (const auto& stream : streams) {
      if (stream.closed) {
        posix_spawn_file_actions_addclose(&actions, stream.fd);
      } else {
        posix_spawn_file_actions_addopen(&actions, stream.fd, stream.file.c_str(), stream.flags,
                                         0600);
      }
    }
    if (run.descriptor3 >= 0) posix_spawn_file_actions_adddup2(&actions, run.descriptor3, 3);
    const std::string folder = work("");
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The signals as a shell gives them to a program it starts in the foreground, whatever the
    // test runner has made of them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t standard;
    sigemptyset(&standard);
    posix_spawnattr_setsigmask(&attributes, &standard);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&standard, signal);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The test's own environment without the variables set here, and without what run sets.
    std::vector<std::string> dropped = {
        "BRELIX_GROK=", "BRELIX_KOD=", "HOME=", "XDG_CONFIG_HOME=", "XDG_CONFIG_DIRS="};
    for (const std::string& variable : run.environment) {
      dropped.push_back(variable.substr(0, variable.find('=') + 1));
    }
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view entry(*variable);
      if (std::none_of(dropped.begin(), dropped.end(),
                       [&](const std::string& name) { return entry.starts_with(name); })) {
        environment.emplace_back(entry);
      }
    }
    // The defaults only where the run sets no value of its own: a shell in between (the
    // emulator's script in a cross build) would keep the last of two entries of one name.
    environment.insert(environment.end(), run.environment.begin(), run.environment.end());
    const auto unlessSet = [&](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (std::none_of(run.environment.begin(), run.environment.end(),
                       [&](const std::string& own) { return own.starts_with(name); })) {
        environment.push_back(entry);
      }
    };
    unlessSet("HOME=" + home_.path().toStdString());
    unlessSet("XDG_CONFIG_HOME=" + home_.filePath(QStringLiteral(".config")).toStdString());
    unlessSet("XDG_CONFIG_DIRS=" + home_.filePath(QStringLiteral("xdg")).toStdString());

    std::vector<std::string> arguments{run.program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, run.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0) << run.program;
    return spawned == 0 ? pid : 0;
  }

  RawOutcome wait(const RawRun& run, pid_t pid) const {
    const std::string io = home_.filePath(QStringLiteral("io-")).toStdString();
    RawOutcome outcome;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (!run.closeStdout) outcome.out = readAll(io + "out");
    if (!run.closeStderr) outcome.err = readAll(io + "err");
    return outcome;
  }

  // The cipher text of kMessage under the shipped keys.
  static std::string expectedCipher() {
    return engineCipherText(kMessage, u"Heron#2", u"Fri; 08/6").toStdString();
  }
};

TEST_F(CliFaultTest, FileNamesAreTheBytesGivenWhateverTheLocale) {
  // Latin-1 names, which are not UTF-8; C.UTF-8 and C are both locales that once re-encoded.
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    writeAll(work("caf\xE9.txt"), kMessage.toStdString());
    writeAll(work("k\xE9y"), "Heron#2\n");
    const RawOutcome outcome = spawn(
        {.arguments = {"encrypt", "caf\xE9.txt", "-o", "out\xE9.txt", "--grok-file", "k\xE9y"},
         .environment = {locale}});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readAll(work("out\xE9.txt")), expectedCipher()) << locale;
    EXPECT_FALSE(exists(work("out\xEF\xBF\xBD.txt"))) << locale;

    // A stale file of that name is replaced, not left beside a new one.
    writeAll(work("out\xE9.txt"), "stale\n");
    EXPECT_EQ(spawn({.arguments = {"encrypt", "caf\xE9.txt", "-o", "out\xE9.txt"},
                     .environment = {locale}})
                  .status,
              0);
    EXPECT_EQ(readAll(work("out\xE9.txt")), expectedCipher()) << locale;
  }
}

TEST_F(CliFaultTest, NamesInMessagesAreQuotedOnOneLine) {
  writeAll(work("bad\nname.txt"), "fine\n\xC3(");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // after "brelix-cli: "
  };
  const Case cases[] = {
      {{"decrypt", "bad\nname.txt"}, "'bad'$'\\n''name.txt': invalid UTF-8 at byte offset 5"},
      {{"encrypt", "gone\xE9.txt"}, "cannot open 'gone'$'\\351''.txt': No such file or directory"},
      {{"encrypt", "--grok-file", "a b\n"},
       "cannot open 'a b'$'\\n' (--grok-file): No such file or directory"},
      {{"encrypt", "--kod-file", "\x1B]0;owned\x07"},
       "cannot open ''$'\\033'']0;owned'$'\\a' (--kod-file): No such file or directory"},
      {{"encrypt", "-o", "no such/x\nbrelix-cli: forged"},
       "cannot write 'no such/x'$'\\n''brelix-cli: forged': No such file or directory"},
      {{"encrypt", "a", "b\nc"}, "Unexpected argument 'b'$'\\n''c'. Try 'brelix-cli --help'."},
  };
  for (const Case& c : cases) {
    const RawOutcome outcome = spawn({.arguments = c.arguments, .input = "x"});
    EXPECT_NE(outcome.status, 0);
    EXPECT_EQ(outcome.err, "brelix-cli: " + c.message + "\n");
    EXPECT_EQ(outcome.out, "");
  }
}

// The settings file is a file name like any other: quoted, so that a folder whose name holds a
// line break cannot split the message or forge a second line.
TEST_F(CliFaultTest, TheSettingsFileIsNamedOnOneLineWhateverItsFolderIsCalled) {
  const std::string home = home_.path().toStdString();
  if (home.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-") !=
      std::string::npos) {
    GTEST_SKIP() << "the temporary folder's own name needs quoting: " << home;
  }
  const std::string config = home + "/cfg\nbrelix-cli: forged";
  const std::string file = config + "/Brelix/brelix.conf";
  ASSERT_TRUE(std::filesystem::create_directories(config + "/Brelix"));
  const std::string quoted = "'" + home + "/cfg'$'\\n''brelix-cli: forged/Brelix/brelix.conf'";
  struct Case {
    std::optional<std::string> settings;  // none: a folder in the file's place
    std::string message;                  // after the file's name
  };
  const Case cases[] = {
      {"[General]\nInitialKeyOfTheDay=Fri, 08/6\n",
       " [InitialKeyOfTheDay]: the value is not a single text; put it in double quotes"},
      {"[General]\nInitialGroupKey=" + std::string(5838, '~') + "\n",
       " [InitialGroupKey]: the group key (GROK) is too long for the cipher; write a shorter "
       "key"},
      {std::nullopt, ": the settings file is not a regular file"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    if (c.settings) {
      writeAll(file, *c.settings);
    } else {
      ASSERT_TRUE(std::filesystem::create_directory(file));
    }
    const RawOutcome outcome = spawn(
        {.arguments = {"encrypt"}, .input = "x", .environment = {"XDG_CONFIG_HOME=" + config}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "brelix-cli: " + quoted + c.message + "\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CliFaultTest, ClosedStandardStreamsAreErrors) {
  // "12345678" enciphers to 8 bytes: the size that an eventfd on descriptor 1 would have
  // swallowed without a word.
  for (const std::string message : {"12345678", "a longer message\n"}) {
    const RawOutcome closedOut =
        spawn({.arguments = {"encrypt"}, .input = message, .closeStdout = true});
    EXPECT_EQ(closedOut.status, 1) << message;
    EXPECT_EQ(closedOut.err, "brelix-cli: cannot write standard output: Bad file descriptor\n");
  }
  const RawOutcome closedIn = spawn({.arguments = {"encrypt"}, .closeStdin = true});
  EXPECT_EQ(closedIn.status, 1);
  EXPECT_EQ(closedIn.err, "brelix-cli: cannot read standard input: Bad file descriptor\n");
  EXPECT_EQ(closedIn.out, "");

  const RawOutcome version = spawn({.arguments = {"--version"}, .closeStdout = true});
  EXPECT_EQ(version.status, 1);
  EXPECT_EQ(version.err, "brelix-cli: cannot write standard output: Bad file descriptor\n");

  // With every standard stream closed, the files that brelix-cli opens itself still work, and
  // none of them takes a standard stream's place.
  writeAll(work("message.txt"), kMessage.toStdString());
  writeAll(work("key.txt"), "Heron#2\n");
  const RawOutcome allClosed =
      spawn({.arguments = {"encrypt", "--grok-file", "key.txt", "-o", "out.txt", "message.txt"},
             .closeStdin = true,
             .closeStdout = true,
             .closeStderr = true});
  EXPECT_EQ(allClosed.status, 0);
  EXPECT_EQ(readAll(work("out.txt")), expectedCipher());

  // A refusal with no standard error still ends with status 1 and leaves -o as it was.
  writeAll(work("bad.txt"), "\xFF");
  const RawOutcome refused = spawn({.arguments = {"encrypt", "-o", "out.txt", "bad.txt"},
                                    .closeStdin = true,
                                    .closeStdout = true,
                                    .closeStderr = true});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(readAll(work("out.txt")), expectedCipher());
  EXPECT_EQ(workFiles().size(), 4);  // message.txt, key.txt, out.txt, bad.txt
}

// A library loaded before main may have opened a file of its own on a closed stream's number
// (libfaketime, under which reproducibility checks build and test): that file is not taken for
// the stream, neither read as the message nor written with the cipher text or an error.
TEST_F(CliFaultTest, AFileOpenedBeforeMainIsNoStandardStream) {
  const std::string taken = work("taken.txt");
  const std::string own = "the library's own file\n";
  std::vector<std::string> fault = preloaded(BRELIX_DESCRIPTOR_TAKING_SHIM);
  fault.push_back("BRELIX_TEST_TAKEN_FILE=" + taken);
  struct Case {
    bool closeStdin, closeStdout, closeStderr;
    std::string input;
    std::string message;  // after "brelix-cli: "; none where standard error is closed
  };
  const Case cases[] = {
      {true, false, false, "", "cannot read standard input: Bad file descriptor"},
      {false, true, false, "12345678", "cannot write standard output: Bad file descriptor"},
      {false, false, true, "\xFF", ""},
  };
  for (const Case& c : cases) {
    writeAll(taken, own);
    const RawOutcome outcome = spawn({.arguments = {"encrypt"},
                                      .input = c.input,
                                      .closeStdin = c.closeStdin,
                                      .closeStdout = c.closeStdout,
                                      .closeStderr = c.closeStderr,
                                      .environment = fault});
    EXPECT_EQ(outcome.status, 1) << c.message;
    if (!c.closeStderr) {
      EXPECT_EQ(outcome.err, "brelix-cli: " + c.message + "\n");
    }
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_EQ(readAll(taken), own) << c.message;
  }
}

TEST_F(CliFaultTest, KeyFilesAreBoundedAndPipesStillWork) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << kNoAddressLimit;
  // A key of exactly the limit is read (spaces: a valid key of any length); one byte more is
  // refused. A sparse file stands for a large one without filling the disk.
  const std::string atLimit = work("at-limit.txt");
  writeAll(atLimit, std::string(64 * 1024, ' '));
  const RawOutcome fits = spawn({.arguments = {"encrypt", "--grok-file", atLimit}, .input = "x"});
  EXPECT_EQ(fits.status, 0) << fits.err;

  const std::string huge = work("huge.txt");
  writeAll(huge, std::string(64 * 1024 + 1, ' '));
  ASSERT_EQ(truncate(huge.c_str(), off_t{4} << 30), 0);
  for (const std::string& source : {work("huge.txt"), std::string("/dev/zero")}) {
    // Under a memory limit, so that a reading without bound fails fast instead of taking the
    // machine's memory; the sanitizers reserve more address space than any such limit allows.
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 2000000; ";
#endif
    const RawOutcome refused =
        spawn({.arguments = {"-c", limit + "exec \"$0\" \"$@\"", BRELIX_CLI, "encrypt",
                             "--kod-file", source, "-o", "out.txt"},
               .input = "x",
               .program = "/bin/bash"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "brelix-cli: " + source +
                               " (--kod-file): longer than 65536 bytes, which no key is\n");
    EXPECT_FALSE(exists(work("out.txt")));
  }

  // A key from a pipe: bash's process substitution, and a FIFO.
  const RawOutcome substituted = spawn(
      {.arguments = {"-c", "exec \"$0\" encrypt --grok-file <(printf 'Pipe key\\n')", BRELIX_CLI},
       .input = kMessage.toStdString(),
       .program = "/bin/bash"});
  EXPECT_EQ(substituted.status, 0) << substituted.err;
  EXPECT_EQ(substituted.out, engineCipherText(kMessage, u"Pipe key", u"Fri; 08/6").toStdString());

  const std::string fifo = work("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const RawOutcome fromFifo = spawn(
      {.arguments = {"-c", "printf 'Fifo key' >\"$1\" & exec \"$0\" encrypt --kod-file \"$1\"",
                     BRELIX_CLI, fifo},
       .input = kMessage.toStdString(),
       .program = "/bin/bash"});
  EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
  EXPECT_EQ(fromFifo.out, engineCipherText(kMessage, u"Heron#2", u"Fifo key").toStdString());
}

TEST_F(CliFaultTest, InputCutShortWhileReadIsRefused) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << kNoMmapFixture;
  // The fixture cuts the file to half its size at brelix-cli's first read or mapping of it, or
  // while the passes read the mapping in place: the file's 4 parts of 2 MiB are given back
  // once after the chunks are cut and once after each pass, so the 1st time is before the first
  // pass and the 9th in the second, once the new file of -o is there.
  const std::string input = work("message.txt");
  std::string message;
  while (message.size() < (std::size_t{8} << 20)) message += kMessage.toStdString();
  message.resize(std::size_t{8} << 20);
  message.back() = '\n';
  const std::vector<std::string> cuts = {"", "BRELIX_TEST_SHRINK_AT_RELEASE=1",
                                         "BRELIX_TEST_SHRINK_AT_RELEASE=9"};
  for (const std::string& cut : cuts) {
    for (const bool throughStdin : {false, true}) {
      std::vector<std::string> fault = preloaded(BRELIX_SHRINKING_FILE_SHIM);
      fault.push_back("BRELIX_TEST_SHRINK_FILE=" + input);
      if (!cut.empty()) fault.push_back(cut);
      writeAll(input, message);
      writeAll(work("out.txt"), "earlier result\n");
      RawRun run{.arguments = {"encrypt", "-o", "out.txt"}, .environment = fault};
      if (throughStdin) {
        // Standard input redirected from the file: the shell opens it, brelix-cli reads it.
        run.arguments = {"-c", "exec \"$0\" encrypt -o out.txt <message.txt", BRELIX_CLI};
        run.program = "/bin/bash";
      } else {
        run.arguments.push_back("message.txt");
      }
      const RawOutcome outcome = spawn(run);
      const std::string where = (throughStdin ? "standard input" : "file") + (", " + cut);
      EXPECT_EQ(outcome.status, 1) << where;
      EXPECT_EQ(outcome.err, std::string("brelix-cli: ") +
                                 (throughStdin ? "standard input" : "message.txt") +
                                 ": the file changed while it was read\n")
          << where;
      EXPECT_TRUE(readAll(work("out.txt")) == "earlier result\n") << where;
      EXPECT_LT(readAll(input).size(), message.size()) << "the fixture did not cut the file";
      EXPECT_EQ(workFiles(),
                (QStringList{QStringLiteral("message.txt"), QStringLiteral("out.txt")}))
          << where;
    }
  }
}

// Whether signal `number` is ignored by process `pid`, from the kernel's account of it.
bool ignoresSignal(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigIgn:")) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1) & 1) != 0;
    }
  }
  ADD_FAILURE() << "no SigIgn line for " << pid;
  return false;
}

TEST_F(CliFaultTest, EndingSignalsLeaveNothingBesideTheOutput) {
#if defined(BRELIX_CLI_UNDER_QEMU)
  // The process is the emulator's: the signals and the kernel's account of them are its own.
  GTEST_SKIP() << "signals go to qemu-user, not to brelix-cli alone";
#endif
  std::string message;
  while (message.size() < (std::size_t{8} << 20)) message += kMessage.toStdString();
  writeAll(work("message.txt"), message);
  struct Case {
    int signal;
    bool hangupIgnored;  // as nohup starts a program: a hangup then changes nothing
  };
  const Case cases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGXFSZ, false}, {SIGTERM, true}};
  for (const Case& c : cases) {
    const std::string what = strsignal(c.signal) + std::string(c.hangupIgnored ? " after HUP" : "");
    writeAll(work("out.txt"), "earlier result\n");
    const QStringList before = workFiles();
    // The fixture stops brelix-cli at its first write into the new file, and says so here.
    int paused[2];
    ASSERT_EQ(pipe2(paused, O_CLOEXEC), 0);
    RawRun run{.arguments = {"encrypt", "-o", "out.txt", "message.txt"},
               .environment = preloaded(BRELIX_PAUSING_WRITE_SHIM),
               .descriptor3 = paused[1]};
    run.environment.push_back("BRELIX_TEST_PAUSED_FD=3");
    if (c.hangupIgnored) {
      run.arguments = {
          "-c",         "trap '' HUP; exec \"$0\" \"$@\"", BRELIX_CLI, "encrypt", "-o", "out.txt",
          "message.txt"};
      run.program = "/bin/bash";
    }
    const pid_t pid = start(run);
    close(paused[1]);
    char byte = 0;
    const bool midRun = pid > 0 && read(paused[0], &byte, 1) == 1;
    close(paused[0]);
    if (pid <= 0) continue;
    if (midRun) {
      EXPECT_EQ(workFiles().size(), before.size() + 1) << what << ": no new file to remove";
      // SIGXFSZ's own action dumps core, which would be one more file.
      const struct rlimit noCore = {};
      EXPECT_EQ(prlimit(pid, RLIMIT_CORE, &noCore, nullptr), 0);
      if (c.hangupIgnored) {
        EXPECT_TRUE(ignoresSignal(pid, SIGHUP));
        kill(pid, SIGHUP);
      }
      kill(pid, c.signal);
    }
    const RawOutcome outcome = wait(run, pid);
    ASSERT_TRUE(midRun) << what << ": " << outcome.err;
    EXPECT_EQ(outcome.signal, c.signal) << what;
    EXPECT_EQ(outcome.err, "") << what;
    EXPECT_EQ(workFiles().join(' ').toStdString(), before.join(' ').toStdString()) << what;
    EXPECT_EQ(readAll(work("out.txt")), "earlier result\n") << what;
    // What a failure left, so that the next case starts as this one did.
    for (const QString& file : workFiles()) {
      if (!before.contains(file)) std::filesystem::remove(work(file.toStdString()));
    }
  }

  // A file size limit raises SIGXFSZ itself, on the first write past it; a new OUT never appears.
  std::filesystem::remove(work("out.txt"));
  const RawOutcome limited =
      spawn({.arguments = {"-c", "ulimit -c 0 -f 1; exec \"$0\" encrypt -o out.txt message.txt",
                           BRELIX_CLI},
             .program = "/bin/bash"});
  EXPECT_EQ(limited.signal, SIGXFSZ);
  EXPECT_EQ(workFiles().join(' ').toStdString(), "message.txt");
}

TEST_F(CliFaultTest, OutputThroughALinkNeedsItsTarget) {
  writeAll(work("message.txt"), kMessage.toStdString());
  ASSERT_EQ(mkdir(work("folder").c_str(), 0700), 0);
  struct Case {
    std::string target;   // of the link out.txt
    std::string message;  // after "brelix-cli: cannot write out.txt: "; empty: written through
  };
  // A folder's names, links that lead nowhere included (which QDir leaves out).
  const auto names = [this](const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(work(folder))) {
      found.push_back(entry.path().filename());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const Case cases[] = {
      {"folder/old.txt", ""},
      {"folder/new.txt", "not writing through a dangling symbolic link"},
      {"no-such-folder/new.txt", "not writing through a dangling symbolic link"},
      {"out.txt", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    writeAll(work("folder/old.txt"), "earlier result\n");
    ASSERT_EQ(symlink(c.target.c_str(), work("out.txt").c_str()), 0);
    const RawOutcome outcome = spawn({.arguments = {"encrypt", "-o", "out.txt", "message.txt"}});
    EXPECT_EQ(outcome.status, c.message.empty() ? 0 : 1) << c.target;
    EXPECT_EQ(outcome.err,
              c.message.empty() ? "" : "brelix-cli: cannot write out.txt: " + c.message + "\n");
    // The link stays as it was, and nothing appears beside it or its target.
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(work("out.txt"), error), c.target);
    EXPECT_EQ(names(""), (std::vector<std::string>{"folder", "message.txt", "out.txt"}));
    EXPECT_EQ(names("folder"), std::vector<std::string>{"old.txt"}) << c.target;
    EXPECT_EQ(readAll(work("folder/old.txt")),
              c.target == "folder/old.txt" ? expectedCipher() : "earlier result\n");
    ASSERT_EQ(unlink(work("out.txt").c_str()), 0);
  }
}

TEST_F(CliFaultTest, OptionsAfterTheCommandWorkUnderPosixlyCorrect) {
  writeAll(work("message.txt"), kMessage.toStdString());
  const RawOutcome outcome =
      spawn({.arguments = {"encrypt", "message.txt", "-o", "out.txt", "--exact"},
             .environment = {"POSIXLY_CORRECT=1"}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(u16(QByteArray::fromStdString(readAll(work("out.txt")))),
            KeyedEngine(u"Heron#2", u"Fri; 08/6").cipherText(u16(kMessage)));
}

TEST_F(CliFaultTest, FullDiskNamesTheCause) {
  // A device that is always full: -o and standard output.
  const RawOutcome device =
      spawn({.arguments = {"encrypt", "-o", "/dev/full"}, .input = kMessage.toStdString()});
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.err, "brelix-cli: cannot write /dev/full: No space left on device\n");

  // A file system with less room than the output: a small tmpfs, mounted in a mount namespace of
  // its own (root only). The first write then goes in part, without an error; the next one
  // fails with the cause.
  const std::string disk = home_.filePath(QStringLiteral("disk")).toStdString();
  const std::string results = home_.filePath(QStringLiteral("results-")).toStdString();
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  const char script[] = R"(
    set -u
    cli=$0 disk=$1 results=$2
    mount -t tmpfs -o size=256k brelix-full "$disk" 2>/dev/null || exit 77
    printf 'earlier result\n' >"$disk/out.txt"
    cat /dev/zero >"$disk/filler" 2>/dev/null
    truncate -s -16K "$disk/filler"
    "$cli" encrypt -o "$disk/out.txt" 2>"${results}o-err"; echo $? >"${results}o-status"
    "$cli" encrypt <message.txt >"$disk/stdout.txt" 2>"${results}s-err"
    echo $? >"${results}s-status"
    cat "$disk/out.txt" >"${results}o-after"; ls -A "$disk" >"${results}ls"
  )";
  std::string message;
  while (message.size() < (std::size_t{200} << 10)) message += kMessage.toStdString();
  writeAll(work("message.txt"), message);
  const RawOutcome full = spawn({.arguments = {"--mount", "--propagation", "private", "/bin/bash",
                                               "-c", script, BRELIX_CLI, disk, results},
                                 .input = message,
                                 .program = "/usr/bin/unshare"});
  if (full.status != 0) GTEST_SKIP() << "no tmpfs of its own here: " << full.err;
  EXPECT_EQ(readAll(results + "o-status"), "1\n");
  EXPECT_EQ(readAll(results + "o-err"),
            "brelix-cli: cannot write " + disk + "/out.txt: No space left on device\n");
  EXPECT_EQ(readAll(results + "o-after"), "earlier result\n");
  EXPECT_EQ(readAll(results + "ls"), "filler\nout.txt\nstdout.txt\n");
  EXPECT_EQ(readAll(results + "s-status"), "1\n");
  EXPECT_EQ(readAll(results + "s-err"),
            "brelix-cli: cannot write standard output: No space left on device\n");
}

TEST_F(CliFaultTest, StandardStreamsAndUsageAsUnixToolsHaveThem) {
  writeAll(work("message.txt"), kMessage.toStdString());
  // "-" is standard input as FILE and standard output as OUT; no file named "-" appears.
  const RawOutcome dash =
      spawn({.arguments = {"encrypt", "-o", "-", "-"}, .input = kMessage.toStdString()});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, expectedCipher());
  EXPECT_FALSE(exists(work("-")));
  // A file of that name is still reachable, as ./-.
  writeAll(work("-"), kMessage.toStdString());
  EXPECT_EQ(spawn({.arguments = {"encrypt", "./-"}}).out, expectedCipher());
  EXPECT_EQ(spawn({.arguments = {"encrypt", "--", "-"}, .input = "x"}).out,
            spawn({.arguments = {"encrypt"}, .input = "x"}).out);

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case usage[] = {
      {{"encrypt", ""}, "The FILE argument is empty."},
      {{"encrypt", "--bogus"}, "unrecognized option '--bogus'."},
      {{"--help-all"}, "unrecognized option '--help-all'."},
      {{"decrypt", "-o", ""}, "--output needs a file name."},
  };
  for (const Case& c : usage) {
    const RawOutcome outcome = spawn({.arguments = c.arguments, .input = "x"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "brelix-cli: " + c.message + " Try 'brelix-cli --help'.\n");
    EXPECT_EQ(outcome.out, "");
  }
  // --help lists only what works.
  const RawOutcome help = spawn({.arguments = {"--help"}});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.find("--help-all"), std::string::npos);
}

TEST_F(CliFaultTest, OutputFileKeepsItsPermissionsAndLinks) {
  writeAll(work("message.txt"), kMessage.toStdString());
  // A file that is there keeps its permissions; a new one gets what the umask leaves of 0666.
  writeAll(work("private.txt"), "earlier\n");
  ASSERT_EQ(chmod(work("private.txt").c_str(), 0640), 0);
  const RawOutcome kept = spawn(
      {.arguments = {"-c", "umask 077; exec \"$0\" encrypt -o private.txt message.txt", BRELIX_CLI},
       .program = "/bin/bash"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  const RawOutcome fresh = spawn(
      {.arguments = {"-c", "umask 022; exec \"$0\" encrypt -o new.txt message.txt", BRELIX_CLI},
       .program = "/bin/bash"});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  struct stat status = {};
  ASSERT_EQ(stat(work("private.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(work("new.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);

  // A symbolic link stays a link: the file it points to gets the output.
  ASSERT_EQ(symlink("private.txt", work("link.txt").c_str()), 0);
  writeAll(work("cipher.txt"), readAll(work("private.txt")));
  EXPECT_EQ(spawn({.arguments = {"decrypt", "-o", "link.txt", "cipher.txt"}}).status, 0);
  ASSERT_EQ(lstat(work("link.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(readAll(work("private.txt")), kMessage.toStdString());
}

// A folder's names, hidden ones and links that lead nowhere included.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    found.push_back(entry.path().filename());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What cp would refuse to overwrite, brelix-cli refuses to replace; the input above all, which
// replacing would turn into its own cipher text for good.
TEST_F(CliFaultTest, OutputThatCpWouldNotOverwriteIsRefused) {
  const std::string message = "caf\xC3\xA9 \xE2\x82\xAC\n";
  struct Case {
    std::string what;
    std::string setup;    // shell commands in the work folder, after message.txt is written
    std::string command;  // brelix-cli's arguments, as the shell reads them
    std::string message;  // after "brelix-cli: "
    std::vector<std::string> files;  // the work folder's names afterwards
  };
  const std::string same = "message.txt and ";
  const Case cases[] = {
      {"the input",
       "",
       "encrypt message.txt -o message.txt",
       same + "message.txt are the same file",
       {"message.txt"}},
      {"a hard link to the input",
       "ln message.txt hard.txt",
       "encrypt message.txt -o hard.txt",
       same + "hard.txt are the same file",
       {"hard.txt", "message.txt"}},
      {"a symbolic link to the input",
       "ln -s message.txt soft.txt",
       "encrypt message.txt -o soft.txt",
       same + "soft.txt are the same file",
       {"message.txt", "soft.txt"}},
      {"standard input",
       "",
       "decrypt -o message.txt <message.txt",
       "standard input and message.txt are the same file",
       {"message.txt"}},
      {"standard input through a link",
       "ln -s message.txt soft.txt",
       "encrypt -o message.txt <soft.txt",
       "standard input and message.txt are the same file",
       {"message.txt", "soft.txt"}},
      // Its other name would keep the old content; the manual says so.
      {"a hard-linked output",
       "cp message.txt out.txt && ln out.txt other.txt",
       "encrypt message.txt -o out.txt",
       "cannot write out.txt: not replacing a file that has other hard links",
       {"message.txt", "other.txt", "out.txt"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(work(""));
    ASSERT_TRUE(std::filesystem::create_directory(work("")));
    writeAll(work("message.txt"), message);
    const RawOutcome outcome =
        spawn({.arguments = {"-c", c.setup + "\nexec \"$0\" " + c.command, BRELIX_CLI},
               .program = "/bin/bash"});
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_EQ(outcome.err, "brelix-cli: " + c.message + "\n") << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_EQ(namesIn(work("")), c.files) << c.what;
    for (const std::string& file : c.files) {
      EXPECT_EQ(readAll(work(file)), message) << c.what << ": " << file;
    }
  }
}

// A temporary name made from the output's own would pass the system's limit of 255 bytes.
TEST_F(CliFaultTest, OutputNamesUpToTheLongestWork) {
  writeAll(work("message.txt"), kMessage.toStdString());
  std::string cjk;  // 85 characters of three bytes
  for (int i = 0; i < 85; ++i) cjk += "\xE5\xAD\x97";
  for (const std::string& name :
       {std::string(249, 'a'), std::string(252, 'b'), std::string(255, 'c'), cjk}) {
    for (const bool existing : {false, true}) {
      if (existing) writeAll(work(name), "earlier result\n");
      const RawOutcome outcome = spawn({.arguments = {"encrypt", "-o", name, "message.txt"}});
      EXPECT_EQ(outcome.status, 0) << name.size() << " bytes: " << outcome.err;
      EXPECT_EQ(readAll(work(name)), expectedCipher()) << name.size() << " bytes";
      std::vector<std::string> expected = {"message.txt", name};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(namesIn(work("")), expected) << name.size() << " bytes";
      std::filesystem::remove(work(name));
    }
  }
}

// Whether this process's user namespace maps any user but one: root alone in a namespace of its
// own (as reprotest builds) can neither give a file to another user nor become one.
bool otherUsersAreMapped() {
  std::ifstream map("/proc/self/uid_map");
  unsigned long long inside = 0, outside = 0, count = 0, total = 0;
  while (map >> inside >> outside >> count) total += count;
  return total > 1;
}

// An output that is there keeps its owner, group and permissions, or stays as it was: one that
// the user may not write, and one whose owner the user cannot give to a new file.
TEST_F(CliFaultTest, AnExistingOutputKeepsItsOwnerOrIsRefused) {
  const bool root = geteuid() == 0;
  if (root && !otherUsersAreMapped()) {
    GTEST_SKIP() << "root alone in a user namespace: no other user to own a file or run as";
  }
  // Whether nobody can start brelix-cli at all: under an emulator it is a script of the build's,
  // which the build folder may keep from other users.
  const auto nobodyCanStartIt = [&] {
    return spawn({.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", BRELIX_CLI,
                                "--version"},
                  .program = "/usr/bin/setpriv"})
               .status == 0;
  };
  const bool canDropRoot = root && access("/usr/bin/setpriv", X_OK) == 0 && nobodyCanStartIt();
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  writeAll(work("message.txt"), kMessage.toStdString());
  // Runs brelix-cli as an ordinary user: the test's own, or nobody when the test runs as root
  // (which may write any file).
  const auto runAsUser = [&](const std::vector<std::string>& arguments) {
    if (!root) return spawn({.arguments = arguments});
    std::vector<std::string> dropped = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                        BRELIX_CLI};
    dropped.insert(dropped.end(), arguments.begin(), arguments.end());
    return spawn({.arguments = dropped, .program = "/usr/bin/setpriv"});
  };
  if (canDropRoot) {
    // Where nobody may go, and write.
    ASSERT_EQ(chmod(home_.path().toLocal8Bit().constData(), 0711), 0);
    ASSERT_EQ(chmod(work("").c_str(), 0777), 0);
  }
  const auto ownedBy = [](const std::string& file, uid_t owner, gid_t group, mode_t mode) {
    EXPECT_EQ(chown(file.c_str(), owner, group), 0) << file;
    EXPECT_EQ(chmod(file.c_str(), mode), 0) << file;
  };

  // Write-protected, in a folder the user may write: refused as cp and sort -o refuse it.
  if (!root || canDropRoot) {
    writeAll(work("out.txt"), "earlier result\n");
    if (root) ownedBy(work("out.txt"), kNobody, kNoGroup, 0444);
    ASSERT_EQ(chmod(work("out.txt").c_str(), 0444), 0);
    const RawOutcome outcome = runAsUser({"encrypt", "-o", "out.txt", "message.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "brelix-cli: cannot write out.txt: Permission denied\n");
    EXPECT_EQ(readAll(work("out.txt")), "earlier result\n");
    EXPECT_EQ(namesIn(work("")), (std::vector<std::string>{"message.txt", "out.txt"}));
    ASSERT_EQ(unlink(work("out.txt").c_str()), 0);
  }
  if (!root) GTEST_SKIP() << "files of another owner need root";

  // Root replaces a file of nobody's, which stays nobody's.
  writeAll(work("out.txt"), "earlier result\n");
  ownedBy(work("out.txt"), kNobody, kNoGroup, 0640);
  const RawOutcome replaced = spawn({.arguments = {"encrypt", "-o", "out.txt", "message.txt"}});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(readAll(work("out.txt")), expectedCipher());
  struct stat status = {};
  ASSERT_EQ(stat(work("out.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNoGroup);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(unlink(work("out.txt").c_str()), 0);

  if (!canDropRoot) {
    GTEST_SKIP() << "brelix-cli cannot be run as nobody here (setpriv, or its folder)";
  }
  // Nobody may write root's file but not give a new file root as its owner.
  writeAll(work("out.txt"), "earlier result\n");
  ownedBy(work("out.txt"), 0, 0, 0666);
  const RawOutcome refused = runAsUser({"encrypt", "-o", "out.txt", "message.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "brelix-cli: cannot write out.txt without changing its owner or group: Operation not "
            "permitted\n");
  EXPECT_EQ(readAll(work("out.txt")), "earlier result\n");
  EXPECT_EQ(namesIn(work("")), (std::vector<std::string>{"message.txt", "out.txt"}));
}

// A file that another program writes into between the two passes: brelix-cli opens -o only
// after the first pass, so a FIFO as -o holds it there, blocked until a reader opens the FIFO,
// while the test changes one byte in place (same size) and only then reads.
TEST_F(CliFaultTest, AFileChangedBetweenThePassesIsRefused) {
  std::string message;
  while (message.size() < (std::size_t{3} << 20)) message += kMessage.toStdString();
  const char script[] = R"sh(
    cli=$0 byte=$1
    mkfifo out.fifo
    "$cli" encrypt message.txt -o out.fifo 2>err &
    pid=$!
    for _ in $(seq 1 1000); do
      [ "$(cat /proc/$pid/wchan 2>/dev/null)" = wait_for_partner ] && break
      sleep 0.01
    done
    if [ "$(cat /proc/$pid/wchan 2>/dev/null)" != wait_for_partner ]; then
      kill $pid; wait $pid; exit 77
    fi
    printf "$byte" | dd of=message.txt bs=1 seek=1500001 conv=notrunc status=none
    cat out.fifo >/dev/null
    wait $pid
    echo $? >status
  )sh";
  ASSERT_GT(static_cast<unsigned char>(message[1500001]), ' ') << "the byte to change is printable";
  for (const char* byte : {"\\t", "\\377"}) {
    writeAll(work("message.txt"), message);
    std::filesystem::remove(work("out.fifo"));
    const RawOutcome outcome =
        spawn({.arguments = {"-c", script, BRELIX_CLI, byte}, .program = "/bin/bash"});
    if (outcome.status == 77) GTEST_SKIP() << "no wait channel in /proc here to see the FIFO open";
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_NE(readAll(work("message.txt")), message) << "the byte was not changed";
    EXPECT_EQ(readAll(work("status")), "1\n") << byte;
    EXPECT_EQ(readAll(work("err")), "brelix-cli: message.txt: the file changed while it was read\n")
        << byte;
  }
}

// Files of the kernel's file systems announce a size that their reads do not give (4,096 bytes
// for the 7 of /sys/devices/system/cpu/online; 0 in /proc): they are read as a pipe is.
TEST_F(CliFaultTest, FilesWhoseSizeLiesAreReadAsTheyCome) {
  int found = 0;
  for (const std::string path : {"/sys/devices/system/cpu/online", "/proc/version"}) {
    const std::string bytes = readAll(path);
    if (bytes.empty()) continue;
    ++found;
    const RawOutcome outcome = spawn({.arguments = {"encrypt", path}});
    EXPECT_EQ(outcome.status, 0) << path << ": " << outcome.err;
    EXPECT_EQ(
        outcome.out,
        engineCipherText(QByteArray::fromStdString(bytes), u"Heron#2", u"Fri; 08/6").toStdString())
        << path;
  }
  if (found == 0) GTEST_SKIP() << "neither /sys nor /proc here";
}

// The same, wherever the file lies: the fixture makes a file's reads end at half its size
// while the size stays.
TEST_F(CliFaultTest, AFileWhoseReadsEndShortOfItsSizeIsReadAsItComes) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << kNoMmapFixture;
  const std::string half = kMessage.toStdString() + "second line\n";
  writeAll(work("short.txt"), half + half);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const RawOutcome outcome =
      spawn({.arguments = {"encrypt", "short.txt"},
             .environment = {
                 kPreload + std::string(BRELIX_SHRINKING_FILE_SHIM),
                 "BRELIX_TEST_SHORT_FILE=" + work("short.txt"),
                 "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(
      outcome.out,
      engineCipherText(QByteArray::fromStdString(half), u"Heron#2", u"Fri; 08/6").toStdString());
}

// brelix-cli asks a pipe that it reads or writes to grow, and gives the same bytes where the
// pipe refuses and keeps its 64 KiB; what is not a pipe (a file, /dev/null) is never asked.
TEST_F(CliFaultTest, OnlyPipesAreAskedToGrowAndARefusalChangesNothing) {
  std::string message;
  while (message.size() < (std::size_t{3} << 20)) message += kMessage.toStdString();
  writeAll(work("message.txt"), message);
  const std::string expected =
      engineCipherText(QByteArray::fromStdString(message), u"Heron#2", u"Fri; 08/6").toStdString();
  const std::string asked = work("asked.txt");
  struct Case {
    const char* script;  // $0: brelix-cli
    const char* asked;   // the descriptors whose size it asked to change, in order
    bool writesOut;      // whether out.txt gets the cipher text
  };
  const Case cases[] = {
      {"cat message.txt | \"$0\" encrypt | cat >out.txt", "0\n1\n", true},
      {"\"$0\" encrypt <message.txt | cat >out.txt", "1\n", true},
      {"cat message.txt | \"$0\" encrypt >out.txt", "0\n", true},
      {"\"$0\" encrypt <message.txt >out.txt", "", true},
      {"\"$0\" encrypt message.txt -o out.txt", "", true},
      {"\"$0\" encrypt message.txt >/dev/null", "", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(asked);
    std::filesystem::remove(work("out.txt"));
    RawRun run{.arguments = {"-c", std::string("set -o pipefail; ") + c.script, BRELIX_CLI},
               .environment = preloaded(BRELIX_PIPE_SIZE_REFUSING_SHIM),
               .program = "/bin/bash"};
    run.environment.push_back("BRELIX_TEST_PIPE_SIZE_LOG=" + asked);
    const RawOutcome outcome = spawn(run);
    EXPECT_EQ(outcome.status, 0) << c.script << ": " << outcome.err;
    EXPECT_EQ(readAll(asked), c.asked) << c.script;
    if (c.writesOut) {
      EXPECT_TRUE(readAll(work("out.txt")) == expected) << c.script;
    }
  }
}

// A pipe longer than BRELIX_MEMORY goes into a temporary file in $TMPDIR that no name leads to,
// and gives the bytes that it gives when held in memory; multi-byte characters fall on the
// blocks' edges.
TEST_F(CliFaultTest, APipeBeyondTheMemoryBudgetGivesTheSameOutput) {
  const std::string tmp = work("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const std::string piece = "Caf\xC3\xA9 \xE2\x82\xAC 5, \xF0\x9F\x98\x80 ok\n";
  constexpr std::size_t kBudget = 64 << 10;
  const std::map<QString, QByteArray> small = {{"BRELIX_MEMORY", "64K"},
                                               {"TMPDIR", QByteArray::fromStdString(tmp)}};
  for (const std::size_t size : {kBudget - 1, kBudget, kBudget + 1, 3 * kBudget + 17}) {
    std::string message;
    while (message.size() + piece.size() <= size) message += piece;
    message.resize(size, 'x');
    const QByteArray bytes = QByteArray::fromStdString(message);
    const Outcome encrypted = run({"encrypt"}, bytes, small);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err.toStdString();
    EXPECT_EQ(encrypted.out, engineCipherText(bytes, u"Heron#2", u"Fri; 08/6")) << size;
    // Deciphering: from the pipe held in a temporary file as from the file itself.
    writeAll(work("cipher.txt"), encrypted.out.toStdString());
    const Outcome fromFile = run({"decrypt", "cipher.txt"});
    const Outcome fromPipe = run({"decrypt"}, encrypted.out, small);
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err.toStdString();
    EXPECT_EQ(fromPipe.out, fromFile.out) << size;
    // An invalid byte past the budget, found where it is.
    const Outcome invalid = run({"encrypt"}, bytes + "\xFF", small);
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(
        invalid.err.toStdString(),
        "brelix-cli: standard input: invalid UTF-8 at byte offset " + std::to_string(size) + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a temporary file was left behind";

  const Outcome refused = run({"encrypt"}, "x", {{"BRELIX_MEMORY", "lots"}});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.toStdString(),
            "brelix-cli: BRELIX_MEMORY: 'lots' is not a size (a number of bytes, or K, M or G "
            "after it)\n");
}

// An input that never ends and is not UTF-8 from its third byte is refused there at once, not
// read until memory runs out.
TEST_F(CliFaultTest, AnEndlessPipeIsRefusedAtItsFirstInvalidByte) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << kNoAddressLimit;
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;
#else
  const std::string limit = "ulimit -v 2000000; ";
#endif
  const RawOutcome outcome = spawn(
      {.arguments = {"-c",
                     limit + "{ printf 'ab\\377'; cat /dev/zero 2>/dev/null; } | \"$0\" encrypt",
                     BRELIX_CLI},
       .program = "/bin/bash"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "brelix-cli: standard input: invalid UTF-8 at byte offset 2\n");
  EXPECT_EQ(outcome.out, "");
}

// A temporary folder with no room left: a small tmpfs as $TMPDIR, in a mount namespace of its
// own (root only). The run fails with the cause, and -o stays as it was.
TEST_F(CliFaultTest, AFullTemporaryFolderIsAClearError) {
  const std::string disk = home_.filePath(QStringLiteral("tmpdisk")).toStdString();
  const std::string results = home_.filePath(QStringLiteral("results-")).toStdString();
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  const char script[] = R"sh(
    set -u
    cli=$0 disk=$1 results=$2
    mount -t tmpfs -o size=64k brelix-full "$disk" 2>/dev/null || exit 77
    printf 'earlier result\n' >out.txt
    cat message.txt | TMPDIR=$disk BRELIX_MEMORY=16K "$cli" encrypt -o out.txt 2>"${results}err"
    echo $? >"${results}status"
    ls -A "$disk" >"${results}ls"
  )sh";
  std::string message;
  while (message.size() < (std::size_t{200} << 10)) message += kMessage.toStdString();
  writeAll(work("message.txt"), message);
  const RawOutcome full = spawn({.arguments = {"--mount", "--propagation", "private", "/bin/bash",
                                               "-c", script, BRELIX_CLI, disk, results},
                                 .program = "/usr/bin/unshare"});
  if (full.status != 0) GTEST_SKIP() << "no tmpfs of its own here: " << full.err;
  EXPECT_EQ(readAll(results + "status"), "1\n");
  EXPECT_EQ(readAll(results + "err"),
            "brelix-cli: cannot hold standard input in a temporary file in " + disk +
                ": No space left on device\n");
  EXPECT_EQ(readAll(work("out.txt")), "earlier result\n");
  EXPECT_EQ(readAll(results + "ls"), "");
}

}  // namespace
}  // namespace brelix
