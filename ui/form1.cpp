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

#include "form/descriptions.h"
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

// The light face of a classic desktop: window, panels, labels and buttons; text boxes are white
// with black text.
const QColor kButtonFace(0xF0, 0xF0, 0xF0);

QFont face(const QString& family, qreal points, bool bold = false, bool italic = false) {
  QFont font(installedFamily(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont arial(qreal points, bool bold = false) {
  return face(QStringLiteral("Arial"), points, bold);
}

// Only the enabled states take the colour, so that a disabled label still shows greyed.
void setTextColour(QWidget& widget, QColor colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, colour);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
  widget.setPalette(palette);
}

template <typename Widget>
Widget* makeControl(QWidget* parent, const char* name, const QRect& geometry) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(geometry);
  return widget;
}

// A label that sizes itself to its caption.
template <typename Label = QLabel>
Label* createLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font,
                   int left, int top) {
  auto* label = makeControl<Label>(parent, name, twipsRect(left, top, 0, 0));
  label->setFont(font);
  label->setText(caption);
  label->adjustSize();
  return label;
}

// A label of fixed size; a caption longer than its width wraps.
QLabel* createLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font,
                    const QRect& geometry) {
  auto* label = makeControl<QLabel>(parent, name, geometry);
  label->setFont(font);
  label->setText(caption);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* createButton(QWidget* parent, const char* name, const QString& caption,
                          const QFont& font, const QRect& geometry) {
  auto* button = makeControl<QPushButton>(parent, name, geometry);
  button->setText(caption);
  button->setFont(font);
  // A click always moves the focus to the button, which is what makes a key box lose the focus
  // (and derive its alphabet) before the click; Enter and Space press the focused button.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  return button;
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
  createKeyPanel(keys);
  createMessagePanel();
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
  setWindowTitle(QStringLiteral("Brelix - Cypher Text encription & decription"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
  // The named colours (navy and magenta labels, white text) were chosen for a light face: the
  // window keeps the classic light colours whatever the desktop's theme, so that under a dark
  // theme the labels do not stand on a dark face. Set before the controls, which inherit it.
  setPalette(QPalette(kButtonFace));
  setFont(face(QStringLiteral("MS Sans Serif"), 8.25));
}

void Form1::createKeyPanel(const InitialKeys& keys) {
  Frame1 = makeControl<QFrame>(this, "Frame1", twipsRect(30, 0, 2175, 4455));
  const QColor navy(0x00, 0x00, 0x80);

  Label10 = createLabel<ClickLabel>(Frame1, "Label10", QStringLiteral("Brelix"),
                                    face(QStringLiteral("MS Serif"), 12, true), 180, 240);
  setTextColour(*Label10, QColor(0xFF, 0x00, 0xFF));
  Label11 = createLabel(Frame1, "Label11", QStringLiteral("Ver 1.00"),
                        face(QStringLiteral("Arial Narrow"), 11.4, false, true),
                        twipsRect(180, 540, 1995, 315));
  setTextColour(*Label11, Qt::white);

  Label5 = createLabel(Frame1, "Label5", QStringLiteral("PUK"), arial(11.4, true), 165, 1080);
  setTextColour(*Label5, navy);
  Label5->setEnabled(false);
  Puk = makeControl<QLineEdit>(Frame1, "Puk", twipsRect(780, 1035, 1275, 270));
  Puk->setFont(arial(9));
  Puk->setText(QStringLiteral("PPK f(PIK):"));
  Puk->setEnabled(false);
  labelFor(Label5, Puk);

  Label4 = createLabel(Frame1, "Label4", QStringLiteral("PIK"), arial(11.4, true), 195, 1560);
  setTextColour(*Label4, navy);
  Label4->setEnabled(false);
  Pik = makeControl<QLineEdit>(Frame1, "Pik", twipsRect(780, 1500, 1275, 285));
  Pik->setText(QStringLiteral("Pink~Dusk"));
  Pik->setEnabled(false);
  labelFor(Label4, Pik);

  PP_key = makeControl<QCheckBox>(Frame1, "PP_key", twipsRect(360, 2040, 255, 255));
  PP_key->setChecked(false);
  Label8 = createLabel(Frame1, "Label8", QStringLiteral("Use Private Key / Public Key"), arial(7.8),
                       twipsRect(660, 1980, 1452, 432));
  Label8->setEnabled(false);
  labelFor(Label8, PP_key);

  Line1 = makeControl<QFrame>(Frame1, "Line1",
                              QRect(twipsToPixels(360), twipsToPixels(2520),
                                    twipsToPixels(2040) - twipsToPixels(360) + 1, 1));
  Line1->setFrameShape(QFrame::HLine);
  Line1->setFrameShadow(QFrame::Plain);

  GK_key = makeControl<QCheckBox>(Frame1, "GK_key", twipsRect(360, 2760, 255, 255));
  GK_key->setChecked(true);
  Label9 = createLabel(Frame1, "Label9", QStringLiteral("Use Group Key && Key of the Day"),
                       arial(7.8), twipsRect(660, 2700, 1452, 432));
  labelFor(Label9, GK_key);

  Label6 = createLabel(Frame1, "Label6", QStringLiteral("GROK"), arial(11.4, true), 120, 3240);
  setTextColour(*Label6, navy);
  Grok = makeControl<KeyBox>(Frame1, "Grok", twipsRect(960, 3240, 1095, 285));
  setBoxText(*Grok, keys.groupKey);
  labelFor(Label6, Grok);

  Label7 = createLabel(Frame1, "Label7", QStringLiteral("KOD"), arial(11.4, true), 240, 3720);
  setTextColour(*Label7, navy);
  Kod = makeControl<KeyBox>(Frame1, "Kod", twipsRect(960, 3720, 1095, 285));
  setBoxText(*Kod, keys.dayKey);
  labelFor(Label7, Kod);
}

void Form1::createMessagePanel() {
  Frame2 = makeControl<QFrame>(this, "Frame2", twipsRect(2160, 0, 4660, 4455));
  const QFont small = face(QStringLiteral("Times New Roman"), 9);
  const QFont large = face(QStringLiteral("MS Sans Serif"), 9.6, true);

  Label1 = createLabel(Frame2, "Label1", QStringLiteral("Out Going Message"), arial(8.4), 120, 120);
  Command5 = createButton(Frame2, "Command5", QStringLiteral("New"), small,
                          twipsRect(3360, 140, 735, 225));
  SrcMsg = makeControl<TextBox>(Frame2, "SrcMsg", twipsRect(120, 360, 4400, 1045));
  setBoxText(*SrcMsg, u"Enter your message here.\r\n");
  labelFor(Label1, SrcMsg);

  Label2 = createLabel(Frame2, "Label2", QStringLiteral("Cypher Text"), arial(8.4), 120, 1560);
  Command3 = createButton(Frame2, "Command3", QStringLiteral("Paste"), small,
                          twipsRect(1260, 1575, 615, 225));
  Command1 = createButton(Frame2, "Command1", QStringLiteral("Encript"), large,
                          twipsRect(2160, 1445, 975, 360));
  Command4 = createButton(Frame2, "Command4", QStringLiteral("Copy"), small,
                          twipsRect(3360, 1575, 615, 225));
  Cypher = makeControl<TextBox>(Frame2, "Cypher", twipsRect(120, 1800, 4400, 1045));
  Cypher->setFont(face(QStringLiteral("Courier New"), 8.4));
  // Cipher text has no spaces: it fills every line, and a drag only marks a part of it.
  Cypher->setWrapAnywhere(true);
  Cypher->setDragOut(false);
  setBoxText(*Cypher,
             u"Copy out going cypher text from here ande\r\n"
             u"               \r\n"
             u" Paste cypher text to be decoded to here\r\n");
  labelFor(Label2, Cypher);

  Command2 = createButton(Frame2, "Command2", QStringLiteral("Decript"), large,
                          twipsRect(2160, 2885, 975, 360));
  Label3 = createLabel(Frame2, "Label3", QStringLiteral("In Coming Message"), arial(7.8),
                       twipsRect(120, 3000, 1752, 192));
  Web = makeControl<QCheckBox>(Frame2, "Web", twipsRect(3360, 3000, 1212, 192));
  Web->setText(QStringLiteral("Web Fix"));
  Web->setFont(arial(7.8));
  Web->setChecked(true);
  fitHeightToStyle(*Web);
  InMsg = makeControl<TextBox>(Frame2, "InMsg", twipsRect(120, 3240, 4400, 1045));
  InMsg->setBuiltInSelectAll(false);
  setBoxText(*InMsg, u"View decoded messages here.\r\n");
  labelFor(Label3, InMsg);
}

void Form1::createTabOrder() {
  QWidget* const cycle[] = {SrcMsg, Cypher, InMsg,    Command1, Command2, PP_key, GK_key,
                            Grok,   Kod,    Command3, Command4, Command5, Web};
  for (std::size_t i = 1; i < std::size(cycle); ++i) setTabOrder(cycle[i - 1], cycle[i]);
}

void Form1::describeControls() {
  for (const form::ControlDescription& entry : form::kDescriptions) {
    const QLatin1String name(entry.control.data(), static_cast<qsizetype>(entry.control.size()));
    findChild<QWidget*>(name)->setAccessibleDescription(fromUtf8(entry.text));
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
    clipboardWrite(std::move(content));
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
