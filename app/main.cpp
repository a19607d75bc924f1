// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix: the Brelix window.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "brelix/version.h"
#include "settings/key_settings.h"
#include "ui/app_icon.h"
#include "ui/first_frame.h"
#include "ui/font_preload.h"
#include "ui/form1.h"
#include "ui/initial_keys.h"

namespace {

// True when the command line asks only for --help, --help-all or --version: Qt prints those and
// ends before any window exists, so no display is needed.
bool onlyPrints(int argc, char* argv[]) {
  bool prints = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    // A platform named on the command line is the user's choice even here.
    if (argument.starts_with("-platform") || argument.starts_with("--platform")) return false;
    prints = prints || argument == "-h" || argument == "--help" || argument == "--help-all" ||
             argument == "-v" || argument == "--version";
  }
  return prints;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The display platform would abort the program where no display can be reached (an ssh
  // session, a build script) before the options are read; the minimal one prints the same help.
  if (onlyPrints(argc, argv)) qputenv("QT_QPA_PLATFORM", "minimal");
  // The window's fixed layout wants compact controls; Fusion draws them so on every desktop. A
  // style the user names (-style, or QT_STYLE_OVERRIDE) still wins.
  if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) qputenv("QT_STYLE_OVERRIDE", "Fusion");
  // Only a window needs fonts; help and the version are printed without.
  std::optional<brelix::ui::FontPreload> fonts;
  if (!onlyPrints(argc, argv)) fonts.emplace();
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
  // process() ends the program on a bad option, --help and --version, and exit() would take Qt's
  // font database down under the font thread: that finishes first wherever an option is given
  // (the window has none of its own to run with).
  if (fonts && (!parser.parse(QCoreApplication::arguments()) || !parser.optionNames().isEmpty())) {
    fonts->wait();
  }
  parser.process(app);

  brelix::ui::Form1 window(brelix::ui::readInitialKeys());
  window.show();
  if (fonts) fonts->wait();  // long done: the window's first font waited for it
  brelix::ui::setWindowIconAfterFirstFrame(window);
  brelix::ui::exitOnFirstFrameIfAsked(window);
  const int status = QApplication::exec();
  // Qt 6.4 can hang for ever while it takes its Wayland connection down: the display waits for
  // its event thread, which may wait for a read that never comes. The window is closed by now
  // and nothing is left to save (the settings are never written, and a Wayland clipboard ends
  // with the program that owns it in any case), so on Wayland the program ends here.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
