// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window at a fractional scale factor (QT_SCALE_FACTOR, set by the test's registration):
// every text box and button is drawn whole, its frame closed on all four sides.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/window_test_support.h"

namespace brelix::ui {
namespace {

// True when one of the `depth` outermost lines of device pixels along `edge` of `area` is a
// frame line: at least nine in ten of its pixels, corners left aside, darker than the face and
// the white of a box.
bool edgeDrawn(const QImage& image, const QRect& area, Qt::Edge edge, int depth) {
  const bool across = edge == Qt::TopEdge || edge == Qt::BottomEdge;
  const int length = across ? area.width() : area.height();
  const int inset = length / 8;
  for (int d = 0; d < depth; ++d) {
    int dark = 0;
    for (int i = inset; i < length - inset; ++i) {
      QPoint p;
      switch (edge) {
        case Qt::TopEdge:
          p = {area.left() + i, area.top() + d};
          break;
        case Qt::BottomEdge:
          p = {area.left() + i, area.bottom() - d};
          break;
        case Qt::LeftEdge:
          p = {area.left() + d, area.top() + i};
          break;
        case Qt::RightEdge:
          p = {area.right() - d, area.top() + i};
          break;
      }
      dark += image.rect().contains(p) && qGray(image.pixel(p)) < 215;
    }
    if (dark * 10 >= (length - 2 * inset) * 9) return true;
  }
  return false;
}

class ScalingTest : public QObject {
  Q_OBJECT

 private slots:
  void everyBoxAndButtonIsDrawnWhole() {
    const auto window = testing::showWindow();
    QVERIFY(window);
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    QCOMPARE(window->devicePixelRatioF(), scale);
    const QImage shot = window->grab().toImage();

    QList<QWidget*> controls;
    for (const char* name : {"SrcMsg", "Cypher", "InMsg"}) {
      controls << &testing::textBox(*window, name);
    }
    for (const char* name : {"Grok", "Kod"}) controls << &testing::keyBox(*window, name);
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command5"}) {
      controls << &testing::button(*window, name);
    }
    for (QWidget* control : controls) {
      // The control's place in device pixels, its outer lines included.
      const QRectF logical(control->mapTo(window.get(), QPoint(0, 0)), control->size());
      const QRect area(
          QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
          QPoint(qCeil(logical.right() * scale) - 1, qCeil(logical.bottom() * scale) - 1));
      const int depth = qCeil(scale) + 1;
      const struct {
        Qt::Edge edge;
        const char* name;
      } edges[] = {{Qt::TopEdge, "top"},
                   {Qt::BottomEdge, "bottom"},
                   {Qt::LeftEdge, "left"},
                   {Qt::RightEdge, "right"}};
      for (const auto& [edge, edgeName] : edges) {
        QVERIFY2(
            edgeDrawn(shot, area, edge, depth),
            qPrintable(control->objectName() + QLatin1String(": no ") + QLatin1String(edgeName) +
                       QLatin1String(" border at scale ") + QString::number(scale)));
      }
    }
  }
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::ScalingTest)
#include "scaling_test.moc"
