// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <algorithm>
#include <string_view>
#include <vector>

#include "form/control_table.h"
#include "ui/accessibility.h"
#include "ui/controls.h"
#include "ui/toolkit.h"

namespace brelix::ui {
namespace {

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The widget of a box, a control or a check box of the form model, by the name both faces give it.
template <typename Widget = QWidget, typename Control>
Widget* widgetOf(const QWidget& window, Control control) {
  const std::string_view name = form::name(control);
  return window.findChild<Widget*>(QLatin1String(name.data(), static_cast<qsizetype>(name.size())));
}

std::u16string textOf(const QWidget& box) {
  if (const auto* lines = qobject_cast<const QPlainTextEdit*>(&box)) return boxText(*lines);
  return boxText(*qobject_cast<const QLineEdit*>(&box));
}

void showText(QWidget& box, std::u16string_view text) {
  if (auto* lines = qobject_cast<QPlainTextEdit*>(&box)) return setBoxText(*lines, text);
  setBoxText(*qobject_cast<QLineEdit*>(&box), text);
}

QFont face(const QString& family, qreal points, bool bold = false, bool italic = false) {
  QFont font(installedFamily(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Only the enabled states take the colour, so that a disabled label still shows greyed.
void setTextColour(QWidget& widget, QColor colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, colour);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
  widget.setPalette(palette);
}

QRect placeOf(const form::ControlRow& row) {
  const form::Twips& at = row.place;
  if (row.kind != form::ControlKind::kLine) {
    return twipsRect(at.left, at.top, at.width, at.height);
  }
  // One pixel high, from the first pixel to the last that the line covers.
  const int left = twipsToPixels(at.left);
  return QRect(left, twipsToPixels(at.top), twipsToPixels(at.left + at.width) - left + 1, 1);
}

// A caption as a label or a button shows it: "&" would otherwise mark a mnemonic.
QString captionOf(const form::ControlRow& row) {
  return fromUtf8(row.caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void setFontOf(QWidget& widget, const form::ControlRow& row) {
  const form::Font& font = row.font;
  if (font.family.empty()) return;  // the form's own
  widget.setFont(face(fromUtf8(font.family), font.points, font.bold, font.italic));
}

template <typename Label = QLabel>
Label* createLabel(QWidget* parent, const form::ControlRow& row) {
  auto* label = new Label(parent);
  label->setGeometry(placeOf(row));
  setFontOf(*label, row);
  label->setText(captionOf(row));
  if (row.place.width == 0) {
    label->adjustSize();  // sized to its caption
  } else {
    // Of fixed size: a caption longer than its width wraps.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return label;
}

QPushButton* createButton(QWidget* parent, const form::ControlRow& row) {
  auto* button = new QPushButton(parent);
  button->setText(captionOf(row));
  // A click always moves the focus to the button, which is what makes a key box lose the focus
  // (and derive its alphabet) before the click; Enter and Space press the focused button.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  return button;
}

template <typename Box>
Box* createBox(QWidget* parent, const form::ControlRow& row) {
  auto* box = new Box(parent);
  if (!row.text.empty()) setBoxText(*box, row.text);
  return box;
}

QWidget* createCheckBox(QWidget* parent, const form::ControlRow& row) {
  auto* box = new QCheckBox(parent);
  if (!row.caption.empty()) box->setText(captionOf(row));
  box->setChecked(row.checked);
  return box;
}

QWidget* createLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

QWidget* createWidget(QWidget* parent, const form::ControlRow& row) {
  using form::ControlKind;
  switch (row.kind) {
    case ControlKind::kFrame:
      return new QFrame(parent);
    case ControlKind::kTitle:
      return createLabel<ClickLabel>(parent, row);
    case ControlKind::kLabel:
      return createLabel(parent, row);
    case ControlKind::kLineBox:
      return createBox<QLineEdit>(parent, row);
    case ControlKind::kKeyBox:
      return createBox<KeyBox>(parent, row);
    case ControlKind::kTextBox:
      return createBox<TextBox>(parent, row);
    case ControlKind::kButton:
      return createButton(parent, row);
    case ControlKind::kCheckBox:
      return createCheckBox(parent, row);
    case ControlKind::kLine:
      return createLine(parent);
  }
  return nullptr;
}

// Grows a check box laid out lower than its style draws it (192 twips are 13 pixels, Fusion's
// indicator is 14), so that the indicator's bottom line is not cut off: to the indicator's
// height or a line of its caption, whichever is more, about its middle, which keeps the caption
// in line with the label beside it. No other control moves.
void fitHeightToStyle(QCheckBox& control) {
  QStyleOptionButton option;
  option.initFrom(&control);
  const int needed =
      std::max(control.style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, &control),
               control.fontMetrics().height());
  QRect place = control.geometry();
  if (needed <= place.height()) return;
  place.moveTop(place.top() - (needed - place.height()) / 2);
  place.setHeight(needed);
  control.setGeometry(place);
}

// The label names the control for accessibility tools and, being its buddy, shows a doubled
// ampersand as one.
void labelFor(QLabel* label, QWidget* control) {
  label->setBuddy(control);
  control->setAccessibleName(label->text().replace(QLatin1String("&&"), QLatin1String("&")));
}

}  // namespace

Form1::Form1(const InitialKeys& keys, QWidget* parent)
    : QWidget(parent), settingsProblems_(keys.problems) {
  createWindow();
  createControls(keys);
  createTabOrder();
  describeControls();
  createBindings();
  Form_Load();
  SrcMsg->setFocus();
}

void Form1::createWindow() {
  installFontSubstitutes();
  installAccessibility();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(fromUtf8(form::kFormCaption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
  // The named colours (navy and magenta labels, white text) were chosen for a light face: the
  // window keeps the classic light colours whatever the desktop's theme, so that under a dark
  // theme the labels do not stand on a dark face. Set before the controls, which inherit it.
  setPalette(QPalette(QColor(form::kButtonFace)));
  setFont(face(fromUtf8(form::kFormFont.family), form::kFormFont.points));
}

void Form1::createControls(const InitialKeys& keys) {
  // In the table's order, which is the order in which overlapping controls stack.
  for (const form::ControlRow& row : form::kControls) {
    QWidget* parent = row.frame.empty() ? this : child(row.frame);
    QWidget* widget = createWidget(parent, row);
    widget->setObjectName(fromUtf8(row.name));
    // A label takes its font and place itself, since it may size itself to its caption.
    if (!qobject_cast<QLabel*>(widget)) {
      setFontOf(*widget, row);
      widget->setGeometry(placeOf(row));
    }
    if (row.colour != form::kFormColour) setTextColour(*widget, QColor(QRgb(row.colour)));
    widget->setEnabled(row.enabled);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) fitHeightToStyle(*box);
  }
  for (const form::ControlRow& row : form::kControls) {
    if (!row.buddy.empty()) labelFor(qobject_cast<QLabel*>(child(row.name)), child(row.buddy));
  }
  findControls();
  setBoxText(*Grok, keys.groupKey);
  setBoxText(*Kod, keys.dayKey);
  // Cipher text has no spaces: it fills every line, and a drag only marks a part of it.
  Cypher->setWrapAnywhere(true);
  Cypher->setDragOut(false);
  InMsg->setBuiltInSelectAll(false);
}

QWidget* Form1::child(std::string_view name) const {
  return findChild<QWidget*>(fromUtf8(name));
}

void Form1::findControls() {
  Label10 = qobject_cast<ClickLabel*>(child("Label10"));
  Grok = qobject_cast<KeyBox*>(child("Grok"));
  Kod = qobject_cast<KeyBox*>(child("Kod"));
  PP_key = qobject_cast<QCheckBox*>(child("PP_key"));
  GK_key = qobject_cast<QCheckBox*>(child("GK_key"));
  SrcMsg = qobject_cast<TextBox*>(child("SrcMsg"));
  Cypher = qobject_cast<TextBox*>(child("Cypher"));
  InMsg = qobject_cast<TextBox*>(child("InMsg"));
  Command1 = qobject_cast<QPushButton*>(child("Command1"));
  Command2 = qobject_cast<QPushButton*>(child("Command2"));
  Command3 = qobject_cast<QPushButton*>(child("Command3"));
  Command4 = qobject_cast<QPushButton*>(child("Command4"));
  Command5 = qobject_cast<QPushButton*>(child("Command5"));
  Web = qobject_cast<QCheckBox*>(child("Web"));
}

void Form1::createTabOrder() {
  std::vector<const form::ControlRow*> cycle;
  for (const form::ControlRow& row : form::kControls) {
    if (form::takesFocus(row)) cycle.push_back(&row);
  }
  std::ranges::sort(cycle, {}, &form::ControlRow::order);
  for (std::size_t i = 1; i < cycle.size(); ++i) {
    setTabOrder(child(cycle[i - 1]->name), child(cycle[i]->name));
  }
}

void Form1::describeControls() {
  for (const form::ControlRow& row : form::kControls) {
    if (!row.description.empty())
      child(row.name)->setAccessibleDescription(fromUtf8(row.description));
  }
}

void Form1::createBindings() {
  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
  connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
  connect(Cypher, &TextBox::clicked, this, &Form1::Cypher_Click);
  connect(InMsg, &TextBox::doubleClicked, this, &Form1::InMsg_DblClick);
  connect(InMsg, &TextBox::keyReleased, this, &Form1::InMsg_KeyUp);
  connect(Grok, &KeyBox::lostFocus, this, &Form1::Grok_LostFocus);
  connect(Kod, &KeyBox::lostFocus, this, &Form1::Kod_LostFocus);
  // Each check box is element `Index` of a control group of its own. Its state is set back
  // whatever changed it: a click, Space, an accessibility tool's Toggle (which is no click) or
  // a program's setChecked. The handler's own setChecked runs it once more, changing nothing.
  connect(GK_key, &QCheckBox::toggled, this, [this] { GK_key_Click(1); });
  connect(PP_key, &QCheckBox::toggled, this, [this] { PP_key_Click(0); });
  // F1 as well as a click: the title takes no focus, and keyboard users reach it so.
  Label10->setShortcut(QKeySequence(Qt::Key_F1));
  connect(Label10, &ClickLabel::clicked, this, &Form1::Label10_Click);
  for (form::Box box : form::kBoxes) {
    const auto stale = [this, box] { stale_.set(static_cast<std::size_t>(box)); };
    if (auto* lines = widgetOf<QPlainTextEdit>(*this, box)) {
      connect(lines, &QPlainTextEdit::textChanged, this, stale);
    } else {
      connect(widgetOf<QLineEdit>(*this, box), &QLineEdit::textChanged, this, stale);
    }
  }
}

void Form1::Form_Load() {
  sync();
  carryOut(model_.Form_Load(pointerHeld()));
  watchForRelease();
}

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (settingsProblems_.empty() || settingsProblemsTold_) return;
  // A box opened before the window is on screen would stand alone in a corner of the screen;
  // it waits for the window to be exposed, and then centres itself over it.
  QWindow* shown = windowHandle();
  if (shown->isExposed()) {
    QMetaObject::invokeMethod(this, &Form1::showSettingsProblems, Qt::QueuedConnection);
  } else {
    shown->installEventFilter(this);
  }
}

void Form1::showSettingsProblems() {
  if (settingsProblemsTold_) return;
  settingsProblemsTold_ = true;
  QStringList problems;
  for (const SettingsProblem& problem : settingsProblems_) {
    problems << QString::fromStdString(problemText(problem));
  }
  messageBox(this, problems.join(QLatin1String("\n\n")), fromUtf8(form::kMessageBoxTitle));
}

void Form1::sync() {
  for (form::Box box : form::kBoxes) {
    const auto i = static_cast<std::size_t>(box);
    if (!stale_.test(i)) continue;
    model_.setText(box, textOf(*widgetOf(*this, box)));
    stale_.reset(i);
  }
}

void Form1::carryOut(const form::Reply& reply) {
  for (form::Box box : form::kBoxes) {
    if (!reply.rewrote(box)) continue;
    showText(*widgetOf(*this, box), model_.text(box));
    stale_.set(static_cast<std::size_t>(box));  // read back as the box shows it
  }
  if (reply.clipboard) {
    // Cleared, then the text under each format, handed to the clipboard as one content.
    ClipboardContent content;
    content.setText(*reply.clipboard, kPlainTextFormat);
    content.setText(*reply.clipboard, kRichTextFormat);
    if (!clipboardWrite(std::move(content))) {
      // Told, and the window carries on as it was, the focus where the user can press Copy
      // again: ending the program on a clipboard failure would lose the user's texts.
      return messageBox(this, fromUtf8(form::kCopyRefusedPrompt), fromUtf8(form::kMessageBoxTitle));
    }
  }
  if (reply.focus) widgetOf(*this, *reply.focus)->setFocus();
  if (reply.selectAll) selectAll(*widgetOf<QPlainTextEdit>(*this, *reply.selectAll));
  if (reply.check) setCheckValue(*widgetOf<QCheckBox>(*this, reply.check->box), reply.check->value);
  for (const form::Message& message : reply.messages) {
    messageBox(this, fromUtf8(message.prompt), fromUtf8(message.title));
  }
  if (reply.refusedKey) {
    // Back in the refused box, its key selected, so that typing replaces it at once.
    auto* box = widgetOf<QLineEdit>(*this, *reply.refusedKey);
    box->setFocus();
    box->selectAll();
  }
}

void Form1::watchForRelease() {
  if (model_.hasDeferredRefusal()) qApp->installEventFilter(this);
}

bool Form1::pointerHeld() {
  return QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    windowHandle()->removeEventFilter(this);
    QMetaObject::invokeMethod(this, &Form1::showSettingsProblems, Qt::QueuedConnection);
  }
  if (event->type() == QEvent::MouseButtonRelease && model_.hasDeferredRefusal()) {
    qApp->removeEventFilter(this);
    // Queued behind the release, and so behind the click that it completes.
    QMetaObject::invokeMethod(this, &Form1::showDeferredRefusal, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::showDeferredRefusal() {
  carryOut(model_.showDeferredRefusal());
}

// The handlers that read the boxes' texts hand them over first: Form_Load, the key boxes',
// Encript, Decript and Copy.

void Form1::Grok_LostFocus() {
  sync();
  carryOut(model_.Grok_LostFocus(pointerHeld()));
  watchForRelease();
}

void Form1::Kod_LostFocus() {
  sync();
  carryOut(model_.Kod_LostFocus(pointerHeld()));
  watchForRelease();
}

void Form1::Command1_Click() {
  const BusyCursor busy;
  sync();
  carryOut(model_.Command1_Click());
}

void Form1::Command2_Click() {
  const BusyCursor busy;
  sync();
  carryOut(model_.Command2_Click(checkValue(*Web) != 0));
}

void Form1::Command3_Click() {
  const BusyCursor busy;
  if (!clipboardHasFormat(kPlainTextFormat)) return carryOut(model_.Command3_Click(std::nullopt));
  ClipboardText pasted = clipboardText();
  carryOut(model_.Command3_Click(std::move(pasted.text), pasted.partLeftOut));
}

void Form1::Command4_Click() {
  sync();
  carryOut(model_.Command4_Click());
}

void Form1::Command5_Click() {
  carryOut(model_.Command5_Click());
}

void Form1::Cypher_Click() {
  carryOut(model_.Cypher_Click());
}

void Form1::InMsg_DblClick() {
  carryOut(model_.InMsg_DblClick());
}

void Form1::InMsg_KeyUp(int KeyCode, int Shift) {
  carryOut(model_.InMsg_KeyUp(KeyCode, Shift));
}

void Form1::GK_key_Click(int Index) {
  carryOut(model_.GK_key_Click(Index));
}

void Form1::PP_key_Click(int Index) {
  carryOut(model_.PP_key_Click(Index));
}

void Form1::Label10_Click() {
  carryOut(model_.Label10_Click());
}

}  // namespace brelix::ui
