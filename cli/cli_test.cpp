// brelix-cli end to end: the built program run as a child process, with its settings file and
// environment under the test's control.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

#include "brelix/version.h"
#include "cipher/alphabet.h"
#include "cipher/pipeline.h"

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
QByteArray engineCipherText(const QByteArray& message, std::u16string group, std::u16string day) {
  const CipherState state = MakeCipherState(group, day).value();
  return asFileText(EncryptMessage(state, asBoxText(message), group, day).value().cipherText);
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
  std::u16string group = u"Heron#2", day = u"Fri; 08/6";
  const CipherState state = MakeCipherState(group, day).value();
  const std::u16string cipher = EncryptMessage(state, u16(message), group, day).value().cipherText;
  EXPECT_EQ(u16(encrypted.out), cipher);

  const Outcome decrypted =
      run({QStringLiteral("decrypt"), QStringLiteral("--exact")}, encrypted.out);
  EXPECT_EQ(decrypted.out, message + "\r\n");

  // Without --exact the same bytes are read as a desktop text box would: LF and CR LF are line
  // breaks, written back as LF; the lone CR stays.
  const Outcome desktop = run({QStringLiteral("encrypt")}, message);
  EXPECT_EQ(desktop.out, engineCipherText(message, group, day));
  EXPECT_EQ(run({QStringLiteral("decrypt")}, desktop.out).out, "lone\nLF, lone\rCR, pair\nend\n");
}

TEST_F(CliTest, WebFixDropsSpacesUnlessTurnedOff) {
  const QByteArray cipher = run({QStringLiteral("encrypt")}, kMessage).out;
  QByteArray spaced = cipher;
  spaced.insert(5, "  ").insert(0, " ").replace("\n", " \n");
  EXPECT_EQ(run({QStringLiteral("decrypt")}, spaced).out, kMessage);

  std::u16string group = u"Heron#2", day = u"Fri; 08/6";
  const CipherState state = MakeCipherState(group, day).value();
  const QByteArray jumble =
      asFileText(DecryptMessage(state, asBoxText(spaced), false, group, day).value());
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
       settingsPath() + " [InitialGroupKey]: The group key (GROK) is too long."},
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
      {{encrypt, QStringLiteral("--grok"), QStringLiteral("secret")},
       {},
       {},
       {},
       2,
       QStringLiteral("Unknown option 'grok'. Try 'brelix-cli --help'.")},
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
       QStringLiteral("Missing value after '-o'. Try 'brelix-cli --help'.")},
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
  struct stat status {};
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

}  // namespace
}  // namespace brelix
