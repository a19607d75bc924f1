// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The settings reader as it stood on QSettings, kept for the tests alone as the reference that
// settings/ini_file.* is held to: its answers are QSettings' own, with the refusals of a value
// that QSettings would read cut short or with U+FFFD in it.
#include "testing/qsettings_key_reader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <optional>

#include "cipher/alphabet.h"

namespace brelix::testing {
namespace {

QString fromView(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

// The raw text after "name=" on the last line of the file's General section (the lines before
// any section header belong to it too) that sets `name`, as the file holds it: QSettings keeps
// the last one. A backslash at the end of a line continues the line, as in QSettings.
std::optional<QByteArray> rawValue(const QByteArray& file, std::string_view name) {
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  std::optional<QByteArray> found;
  bool general = true;
  qsizetype i = 0;
  while (i < file.size()) {
    QByteArray line;
    while (i < file.size() && file[i] != '\n' && file[i] != '\r') {
      if (file[i] == '\\' && i + 1 < file.size()) {
        line += file[i++];
        const char next = file[i++];
        line += next;
        // An escaped CR LF is one line end.
        if (next == '\r' && i < file.size() && file[i] == '\n') line += file[i++];
        continue;
      }
      line += file[i++];
    }
    ++i;
    const QByteArray text = trimmed(line);
    if (text.startsWith('[')) {
      const qsizetype close = text.indexOf(']');
      general = trimmed(text.mid(1, close < 0 ? -1 : close - 1))
                    .compare("General", Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype equals = text.indexOf('=');
    if (!general || equals < 0 || trimmed(text.left(equals)) != key) continue;
    found = text.mid(equals + 1);
  }
  return found;
}

// True when the value holds a ";" that is not inside double quotes, where QSettings would cut the
// value as the start of a comment. A comment after a value written whole in double quotes is
// no cut.
bool hasUnquotedSemicolon(const QByteArray& value) {
  bool quoted = false;     // inside double quotes
  bool sawQuotes = false;  // a part of the value was in double quotes
  bool sawPlain = false;   // a part of the value was outside them
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      ++i;
      sawPlain = sawPlain || !quoted;
    } else if (c == '"') {
      quoted = !quoted;
      sawQuotes = true;
    } else if (!quoted && c == ';') {
      return sawPlain || !sawQuotes;
    } else if (!quoted && !isSpace(c)) {
      sawPlain = true;
    }
  }
  return false;
}

bool isValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  return !decoder.hasError();
}

}  // namespace

Result<InitialKey, SettingsError> readInitialKeyWithQSettings(KeyRole role) {
  const KeySetting& setting = keySetting(role);
  const std::string_view name = setting.name;
  if (std::optional<InitialKey> shipped = keyWithoutSettingsFile(role)) return *std::move(shipped);
  // A user's own file: no organisation-wide or system-wide file stands in for it.
  std::string file = settingsFilePath();
  const QString path = QString::fromStdString(file);
  const auto refuseFile = [&](SettingsCause cause, std::string detail = {}) {
    return SettingsError{file, std::nullopt, cause, std::move(detail)};
  };
  const auto refuseValue = [&](SettingsCause cause) {
    return SettingsError{file, role, cause, {}};
  };

  const QFileInfo info(path);
  // Opening a FIFO or a device for reading could wait for ever, or read without end.
  if (!info.isFile()) return refuseFile(SettingsCause::kNotRegularFile);
  // The size is asked before the file is opened, and the read stops one byte past the limit, so
  // that a file that grows meanwhile is not read whole either (only QSettings, reading the file
  // once more below, would meet a file that grew after this read).
  if (info.size() > kSettingsFileLimit) return refuseFile(SettingsCause::kTooLarge);
  QFile raw(path);
  if (!raw.open(QIODevice::ReadOnly)) {
    return refuseFile(SettingsCause::kUnreadable, raw.errorString().toStdString());
  }
  const QByteArray content = raw.read(kSettingsFileLimit + 1);
  if (content.size() > kSettingsFileLimit) return refuseFile(SettingsCause::kTooLarge);

  if (const std::optional<QByteArray> value = rawValue(content, name)) {
    if (!isValidUtf8(*value)) return refuseValue(SettingsCause::kNotUtf8);
    if (hasUnquotedSemicolon(*value)) return refuseValue(SettingsCause::kUnquotedSemicolon);
  }

  QSettings settings(path, QSettings::IniFormat);
  // Nothing else: QSettings reads the file's sections only when a value is asked for, and then
  // reads on past what it cannot parse.
  if (settings.status() == QSettings::AccessError) return refuseFile(SettingsCause::kUnreadable);
  const QVariant value = settings.value(fromView(name));
  if (!value.isValid()) {
    return InitialKey{std::u16string(setting.shippedDefault), std::move(file)};
  }
  if (value.typeId() != QMetaType::QString) return refuseValue(SettingsCause::kNotSingleText);
  std::u16string text = value.toString().toStdU16String();
  // The very rule by which the window refuses a key typed into its box: read anyway, the key
  // would stay in the box without a keyed alphabet, and every Encript would be refused.
  if (!deriveKeyedAlphabet(initCipherState(), role, text).ok()) {
    return refuseValue(SettingsCause::kKeyTooLong);
  }
  return InitialKey{std::move(text), std::move(file)};
}

}  // namespace brelix::testing
