// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window and brelix-cli read one settings file, the one under $HOME, when XDG_CONFIG_HOME is
// relative and a settings file lies under it too, in the folder they start in: brelix-cli run as
// a child process, the window as it starts (its initial keys, in the window on the offscreen
// platform).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <initializer_list>
#include <optional>
#include <utility>

#include "ui/form1.h"
#include "ui/initial_keys.h"
#include "ui/window_test_support.h"

namespace brelix {
namespace {

// Settings files with keys of their own, so that each one's cipher text tells which was read.
constexpr char16_t kHomeGroupKey[] = u"Home group";
constexpr char16_t kHomeDayKey[] = u"Home; day 7";
constexpr char16_t kStrayGroupKey[] = u"Stray group";
constexpr char16_t kStrayDayKey[] = u"Stray; day 9";

const QByteArray kMessage = "Meet me at the bridge\nat 08:30\n";

// A settings file at `folder`/Brelix/brelix.conf holding both keys.
bool writeSettings(const QString& folder, const char16_t* group, const char16_t* day) {
  if (!QDir().mkpath(folder + QStringLiteral("/Brelix"))) return false;
  QFile file(folder + QStringLiteral("/Brelix/brelix.conf"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray content = "[General]\nInitialGroupKey=\"" + QString::fromUtf16(group).toUtf8() +
                             "\"\nInitialKeyOfTheDay=\"" + QString::fromUtf16(day).toUtf8() +
                             "\"\n";
  return file.write(content) == content.size();
}

std::optional<QByteArray> variable(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qgetenv(name);
}
void restore(const char* name, const std::optional<QByteArray>& value) {
  value ? qputenv(name, *value) : qunsetenv(name);
}

struct Run {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

class BothProgramsSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    QVERIFY(QDir().mkpath(work()));
    QVERIFY(writeSettings(home() + QStringLiteral("/.config"), kHomeGroupKey, kHomeDayKey));
    QVERIFY(writeSettings(work() + '/' + kRelativeConfig, kStrayGroupKey, kStrayDayKey));
  }

  void brelixCliReadsTheHomeSettingsFile() {
    const Run fromSettings = encrypt({{"XDG_CONFIG_HOME", kRelativeConfig}});
    QCOMPARE(fromSettings.status, 0);
    QCOMPARE(fromSettings.err, QByteArray());
    // The same message under keys named explicitly, with no settings file to take any from.
    const QString none = root_.filePath(QStringLiteral("none"));
    const Run home = encrypt({{"XDG_CONFIG_HOME", none},
                              {"BRELIX_GROK", QString::fromUtf16(kHomeGroupKey)},
                              {"BRELIX_KOD", QString::fromUtf16(kHomeDayKey)}});
    const Run stray = encrypt({{"XDG_CONFIG_HOME", none},
                               {"BRELIX_GROK", QString::fromUtf16(kStrayGroupKey)},
                               {"BRELIX_KOD", QString::fromUtf16(kStrayDayKey)}});
    QCOMPARE(home.status, 0);
    QCOMPARE(stray.status, 0);
    QVERIFY2(home.out != stray.out, "the two settings files' keys give one cipher text");
    QVERIFY2(fromSettings.out != stray.out, "brelix-cli read the file under the relative folder");
    QCOMPARE(fromSettings.out, home.out);
  }

  void theWindowStartsWithTheHomeSettingsFilesKeys() {
    // As brelix-cli above: started in the folder that holds the relative one.
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work()));
    const std::optional<QByteArray> usualConfig = variable("XDG_CONFIG_HOME");
    const std::optional<QByteArray> usualHome = variable("HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(kRelativeConfig));
    qputenv("HOME", QFile::encodeName(home()));
    const ui::InitialKeys keys = ui::readInitialKeys();
    QDir::setCurrent(started);
    restore("XDG_CONFIG_HOME", usualConfig);
    restore("HOME", usualHome);

    QVERIFY(keys.problems.empty());
    ui::Form1 window(keys);
    QCOMPARE(ui::testing::text(window, "Grok"), kHomeGroupKey);
    QCOMPARE(ui::testing::text(window, "Kod"), kHomeDayKey);
  }

 private:
  static inline const QString kRelativeConfig = QStringLiteral("rel/conf");

  QString home() const { return root_.filePath(QStringLiteral("home")); }
  // The folder both programs start in, which holds the relative settings folder.
  QString work() const { return root_.filePath(QStringLiteral("work")); }

  // `brelix-cli encrypt` of kMessage, started in work() with HOME at home(), the key variables
  // unset unless `variables` sets them.
  Run encrypt(const std::initializer_list<std::pair<const char*, QString>>& variables) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("BRELIX_GROK"));
    environment.remove(QStringLiteral("BRELIX_KOD"));
    environment.insert(QStringLiteral("HOME"), home());
    for (const auto& [name, value] : variables) environment.insert(QLatin1String(name), value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work());
    process.start(QStringLiteral(BRELIX_CLI), {QStringLiteral("encrypt")});
    if (!process.waitForStarted()) return {};
    process.write(kMessage);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  QTemporaryDir root_;
};

}  // namespace
}  // namespace brelix

BRELIX_WINDOW_TEST_MAIN(brelix::BothProgramsSettingsTest)
#include "both_programs_settings_test.moc"
