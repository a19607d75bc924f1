// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// What the window puts off until its first frame comes after that frame, once, and the icon
// put off so still reaches the window.

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "ui/app_icon.h"
#include "ui/first_frame.h"

namespace brelix::ui {
namespace {

// Counts the frames it paints.
class Painted : public QWidget {
 public:
  int frames = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++frames; }
};

class FirstFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void runsOnceAfterTheFirstFrame() {
    Painted window;
    window.resize(120, 80);
    window.show();
    std::vector<int> framesSeen;
    afterFirstFrame(window, [&] { framesSeen.push_back(window.frames); });
    QVERIFY(framesSeen.empty());  // nothing runs before the event loop has drawn the window
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(framesSeen.size(), std::size_t{1});
    QVERIFY2(framesSeen.front() >= 1, "it ran before the first frame was painted");

    // Shown again, and exposed again: it does not run a second time.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QTest::qWait(50);
    QCOMPARE(framesSeen.size(), std::size_t{1});
  }

  // exitOnFirstFrameIfAsked, called last, relies on this order to end the program before
  // anything else put off until then, so that the benchmark times the first frame alone.
  void theLaterOfTwoRunsFirst() {
    QWidget window;
    window.resize(120, 80);
    window.show();
    std::vector<int> order;
    afterFirstFrame(window, [&] { order.push_back(1); });
    afterFirstFrame(window, [&] { order.push_back(2); });
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(order.size(), std::size_t{2});
    QCOMPARE(order, (std::vector<int>{2, 1}));
  }

  void theWindowGetsItsIconAfterItsFirstFrame() {
    QApplication::setWindowIcon(QIcon());
    QWidget window;
    window.resize(120, 80);
    window.show();
    setWindowIconAfterFirstFrame(window);
    QVERIFY(window.windowIcon().isNull());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.windowIcon().isNull());
    QVERIFY(!window.windowHandle()->icon().pixmap(32, 32).isNull());
    QCOMPARE(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  }
};

}  // namespace
}  // namespace brelix::ui

QTEST_MAIN(brelix::ui::FirstFrameTest)
#include "first_frame_test.moc"
