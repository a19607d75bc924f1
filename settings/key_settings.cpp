#include "settings/key_settings.h"

#include <QSettings>
#include <QString>

namespace brelix {

InitialKey readInitialKey(KeyRole role) {
  const bool group = role == KeyRole::kGroup;
  const std::string_view name = group ? kGroupKeySetting : kDayKeySetting;
  const QString qName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));

  QSettings settings(QString::fromLatin1(kOrganizationName.data(), kOrganizationName.size()),
                     QString::fromLatin1(kApplicationName.data(), kApplicationName.size()));
  // The user's own file only: no organisation-wide or system-wide file stands in for it.
  settings.setFallbacksEnabled(false);
  InitialKey key;
  key.where = settings.fileName().toStdString() + " [" + std::string(name) + "]";
  if (settings.status() != QSettings::NoError) {
    key.error = settings.status() == QSettings::AccessError ? "cannot read the settings file"
                                                            : "the settings file is malformed";
    return key;
  }
  const QVariant value = settings.value(qName);
  if (!value.isValid()) {
    key.ok = true;
    key.text = group ? kDefaultGroupKey : kDefaultDayKey;
    return key;
  }
  if (value.typeId() != QMetaType::QString) {
    key.error = "the value is not a single text; put it in double quotes";
    return key;
  }
  key.ok = true;
  key.text = value.toString().toStdU16String();
  return key;
}

}  // namespace brelix
