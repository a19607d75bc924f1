// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QMetaObject>

#include "ui/controls.h"
#include "ui/form1.h"

namespace brelix::ui {
namespace {

class ClickLabelAccessible : public QAccessibleWidget {
 public:
  explicit ClickLabelAccessible(ClickLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return label()->text();
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() && !label()->shortcut().isEmpty()) {
      return {label()->shortcut().toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(action);
  }

  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    if (!widget()->isEnabled()) return;
    // Later, as a button's Press is: the click may open a modal box, and the accessibility
    // tool's call would otherwise wait until the user closes it.
    QMetaObject::invokeMethod(
        label(), [label = label()] { emit label->clicked(); }, Qt::QueuedConnection);
  }

 private:
  ClickLabel* label() const { return static_cast<ClickLabel*>(widget()); }
};

QAccessibleInterface* windowInterfaces(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == QLatin1String(Form1::staticMetaObject.className())) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  if (className == QLatin1String(ClickLabel::staticMetaObject.className())) {
    return new ClickLabelAccessible(static_cast<ClickLabel*>(widget));
  }
  if (className == QLatin1String("QFrame")) {
    const QFrame::Shape shape = static_cast<QFrame*>(widget)->frameShape();
    const bool line = shape == QFrame::HLine || shape == QFrame::VLine;
    return new QAccessibleWidget(widget, line ? QAccessible::Separator : QAccessible::Grouping);
  }
  return nullptr;
}

}  // namespace

void installAccessibility() {
  QAccessible::installFactory(windowInterfaces);
}

}  // namespace brelix::ui
