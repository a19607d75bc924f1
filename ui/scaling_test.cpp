// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The window at a fractional scale factor (QT_SCALE_FACTOR, set by the test's registration):
// every text box and button is drawn whole, its frame closed on all four sides, and so is every
// check box's indicator.

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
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

// The device pixels of `rect`, in `control`'s coordinates, within the grab of `window` at `scale`,
// its outer lines included.
QRect deviceArea(const QWidget& window, const QWidget& control, const QRect& rect, qreal scale) {
  const QRectF logical(control.mapTo(&window, rect.topLeft()), rect.size());
  return QRect(QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
               QPoint(qCeil(logical.right() * scale) - 1, qCeil(logical.bottom() * scale) - 1));
}

const struct {
  Qt::Edge edge;
  const char* name;
} kEdges[] = {{Qt::TopEdge, "top"},
              {Qt::BottomEdge, "bottom"},
              {Qt::LeftEdge, "left"},
              {Qt::RightEdge, "right"}};

qreal scaleFactor() {
  return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
}

class ScalingTest : public QObject {
  Q_OBJECT

 private slots:
  void everyBoxAndButtonIsDrawnWhole() {
    const auto window = testing::showWindow();
    QVERIFY(window);
    const qreal scale = scaleFactor();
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
      const QRect area = deviceArea(*window, *control, control->rect(), scale);
      const int depth = qCeil(scale) + 1;
      for (const auto& [edge, edgeName] : kEdges) {
        QVERIFY2(
            edgeDrawn(shot, area, edge, depth),
            qPrintable(control->objectName() + QLatin1String(": no ") + QLatin1String(edgeName) +
                       QLatin1String(" border at scale ") + QString::number(scale)));
      }
    }
  }

  // Each check box is tall and wide enough for the indicator its style draws, whose square is
  // then drawn whole; a box laid out smaller would cut the square's bottom line off.
  void everyCheckBoxHoldsItsIndicator() {
    const auto window = testing::showWindow();
    QVERIFY(window);
    const qreal scale = scaleFactor();
    const QImage shot = window->grab().toImage();
    for (const char* name : {"PP_key", "GK_key", "Web"}) {
      const QCheckBox& box = testing::checkBox(*window, name);
      QStyleOptionButton option;
      option.initFrom(&box);
      option.text = box.text();
      const QRect indicator =
          box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
      QVERIFY2(box.height() >= box.style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, &box),
               name);
      QVERIFY2(box.rect().contains(indicator),
               qPrintable(QLatin1String(name) + QLatin1String(": indicator outside the box")));
      const QRect area = deviceArea(*window, box, indicator, scale);
      for (const auto& [edge, edgeName] : kEdges) {
        QVERIFY2(edgeDrawn(shot, area, edge, qCeil(scale) + 1),
                 qPrintable(QLatin1String(name) + QLatin1String(": indicator has no ") +
                            QLatin1String(edgeName) + QLatin1String(" line at scale ") +
                            QString::number(scale)));
      }
    }
  }
};

}  // namespace
}  // namespace brelix::ui

BRELIX_WINDOW_TEST_MAIN(brelix::ui::ScalingTest)
#include "scaling_test.moc"
