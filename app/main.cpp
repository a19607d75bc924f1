// brelix: the Brelix window.

#include <QApplication>
#include <QCommandLineParser>

#include "brelix/version.h"
#include "settings/key_settings.h"
#include "ui/app_icon.h"
#include "ui/form1.h"
#include "ui/initial_keys.h"

int main(int argc, char* argv[]) {
  // The window's fixed layout wants compact controls; Fusion draws them so on every desktop. A
  // style the user names (-style, or QT_STYLE_OVERRIDE) still wins.
  if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) qputenv("QT_STYLE_OVERRIDE", "Fusion");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QLatin1String(brelix::kOrganizationName));
  QCoreApplication::setApplicationName(QLatin1String(brelix::kApplicationName));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRELIX_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("brelix"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Turns short text messages into printable cipher text and back."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(app);

  QApplication::setWindowIcon(brelix::ui::windowIcon());

  brelix::ui::Form1 window(brelix::ui::readInitialKeys());
  window.show();
  return QApplication::exec();
}
