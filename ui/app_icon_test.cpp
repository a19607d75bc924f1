// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The built-in icon shows where Qt has no SVG support: this program finds no image or icon
// plugin at all, as on a system installed without Qt's SVG module.

#include <QApplication>
#include <QDirIterator>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QTest>

#include "ui/app_icon.h"

namespace brelix::ui {
namespace {

class AppIconTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!QImageReader::supportedImageFormats().contains("svg"),
             "the SVG image plugin is loaded, so the test shows nothing");
  }

  void theBuiltInIconShowsInEverySize_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 32, 48, 64, 256}) QTest::addRow("%d", size) << size;
  }
  void theBuiltInIconShowsInEverySize() {
    QFETCH(int, size);
    const QImage image = builtInIcon().pixmap(size, size).toImage();
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), size);
    // Drawn, not blank: its colours vary and not every pixel is transparent.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 2, qPrintable(QString::number(colours.size())));
  }

  // A time in the program's resources would make each build differ with its checkout's time.
  // Where none is recorded, QResource gives a null time; that null time is not compared as an
  // instant, since it converts as midnight 1970 in the local zone, after the epoch wherever the
  // zone was behind UTC then.
  void theBuiltInIconsCarryNoFileTime() {
    QDirIterator files(QStringLiteral(":/icons"), QDir::Files);
    int count = 0;
    for (; files.hasNext(); ++count) {
      const QResource file(files.next());
      QVERIFY2(!file.lastModified().isValid(),
               qPrintable(file.fileName() + QLatin1Char(' ') +
                          file.lastModified().toString(Qt::ISODateWithMs)));
    }
    QCOMPARE(count, 8);
  }

  void theWindowIconFallsBackToIt() {
    QIcon::setThemeSearchPaths({});  // no icon theme at all
    QVERIFY(!windowIcon().pixmap(32, 32).isNull());
  }
};

}  // namespace
}  // namespace brelix::ui

int main(int argc, char* argv[]) {
  // Only the platform plugin is found, from its own folder; no image or icon engine plugin.
  qputenv("QT_QPA_PLATFORM_PLUGIN_PATH",
          QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"));
  QCoreApplication::setLibraryPaths({});
  QApplication app(argc, argv);
  QCoreApplication::setLibraryPaths({});
  brelix::ui::AppIconTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "app_icon_test.moc"
