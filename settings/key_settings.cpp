#include "settings/key_settings.h"

#include <QSettings>
#include <QString>

namespace brelix {

Result<InitialKey, SettingsError> readInitialKey(KeyRole role) {
  const bool group = role == KeyRole::kGroup;
  const std::string_view name = group ? kGroupKeySetting : kDayKeySetting;
  const QString qName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));

  QSettings settings(QString::fromLatin1(kOrganizationName.data(), kOrganizationName.size()),
                     QString::fromLatin1(kApplicationName.data(), kApplicationName.size()));
  // The user's own file only: no organisation-wide or system-wide file stands in for it.
  settings.setFallbacksEnabled(false);
  std::string where = settings.fileName().toStdString() + " [" + std::string(name) + "]";
  if (settings.status() != QSettings::NoError) {
    return SettingsError{std::move(where), settings.status() == QSettings::AccessError
                                               ? "cannot read the settings file"
                                               : "the settings file is malformed"};
  }
  const QVariant value = settings.value(qName);
  if (!value.isValid()) {
    return InitialKey{std::u16string(group ? kDefaultGroupKey : kDefaultDayKey), std::move(where)};
  }
  if (value.typeId() != QMetaType::QString) {
    return SettingsError{std::move(where),
                         "the value is not a single text; put it in double quotes"};
  }
  return InitialKey{value.toString().toStdU16String(), std::move(where)};
}

}  // namespace brelix
