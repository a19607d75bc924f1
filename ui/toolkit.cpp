// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/toolkit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QStringDecoder>
#include <QStringList>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace brelix::ui {
namespace {

QString toQString(std::u16string_view text) {
  return QStringView(text).toString();
}

std::u16string toU16(const QString& text) {
  return text.toStdU16String();
}

// Qt has no single MIME name for rich text: word processors ask for "text/rtf", older programs
// for "text/richtext".
const QStringList& richTextMimeTypes() {
  static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("text/richtext")};
  return types;
}

// The types of plain text that hold UTF-8 whatever the platform, in the order they are read:
// the MIME name, then X11's, which Wayland clients offer too.
constexpr const char* kUtf8TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING"};

}  // namespace

QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
               twipsToPixels(height));
}

void installFontSubstitutes() {
  const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                         QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
  const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                          QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")};
  QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"), serif);
  QFont::insertSubstitutions(QStringLiteral("MS Serif"), serif);
  QFont::insertSubstitutions(QStringLiteral("Courier New"),
                             {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                              QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  QFont::insertSubstitutions(
      QStringLiteral("Arial Narrow"),
      {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
       QStringLiteral("Sans Serif")});
}

QString installedFamily(const QString& family) {
  // Asked for a family that is not installed, Qt has fontconfig sort every font against it, for
  // each new style and size, before it tries the substitutes: at start-up that was a seventh of
  // the work before the first frame. The list of families is fontconfig's, read once.
  static const QStringList installed = QFontDatabase::families();
  const auto isInstalled = [](const QString& name) {
    return installed.contains(name, Qt::CaseInsensitive);
  };
  if (isInstalled(family)) return family;
  for (const QString& substitute : QFont::substitutes(family)) {
    if (isInstalled(substitute)) return substitute;
  }
  return family;
}

std::u16string boxText(const QPlainTextEdit& box) {
  // toPlainText() would turn no-break spaces into spaces; the raw text keeps every character and
  // marks line breaks with the two separators of Qt's document.
  const QString raw = box.document()->toRawText();
  const auto isBreak = [](QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
  };
  std::u16string text;
  text.reserve(
      static_cast<std::size_t>(raw.size() + std::count_if(raw.begin(), raw.end(), isBreak)));
  for (QChar c : raw) {
    if (isBreak(c)) {
      text += u"\r\n";
    } else {
      text += c.unicode();
    }
  }
  return text;
}

void setBoxText(QPlainTextEdit& box, std::u16string_view text) {
  box.setPlainText(toQString(text));
}

std::u16string boxText(const QLineEdit& box) {
  return toU16(box.text());
}

void setBoxText(QLineEdit& box, std::u16string_view text) {
  box.setText(toQString(text));
}

void selectAll(QPlainTextEdit& box) {
  box.selectAll();
}

int checkValue(const QCheckBox& box) {
  return box.isChecked() ? 1 : 0;
}

void setCheckValue(QCheckBox& box, int value) {
  box.setChecked(value != 0);
}

bool clipboardHasFormat(int format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return false;
  switch (format) {
    case kPlainTextFormat:
      // Qt's hasText() asks for "text/plain" alone, which some programs leave out beside
      // their UTF-8 types.
      return data->hasText() ||
             std::any_of(std::begin(kUtf8TextTypes), std::end(kUtf8TextTypes),
                         [data](const char* type) { return data->hasFormat(QLatin1String(type)); });
    case kRichTextFormat:
      return std::any_of(richTextMimeTypes().begin(), richTextMimeTypes().end(),
                         [data](const QString& type) { return data->hasFormat(type); });
    default:
      return false;
  }
}

ClipboardText clipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return {};
  const auto nuls = [](std::u16string_view text) {
    return std::count(text.begin(), text.end(), u'\0');
  };
  // Qt's reading as text keeps what bytes cannot carry, such as the lone surrogate halves of this
  // window's own Copy; the bytes serve where that reading stopped short or found no type it reads.
  std::u16string text = toU16(data->text());
  std::optional<QByteArray> bytes;
  for (const char* type : kUtf8TextTypes) {
    if (!data->hasFormat(QLatin1String(type))) continue;
    bytes = data->data(QLatin1String(type));
    break;
  }
  if (!bytes && data->hasFormat(QStringLiteral("text/plain"))) {
    bytes = data->data(QStringLiteral("text/plain"));
  }
  if (!bytes) return {std::move(text)};
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  std::u16string read = toU16(decoder.decode(*bytes));
  if (!decoder.hasError()) {
    if (read.size() > text.size() || nuls(read) > nuls(text)) return {std::move(read)};
    return {std::move(text)};
  }
  // "text/plain" in another charset is Qt's to read; its bytes only tell whether that reading
  // left NULs out, and with them perhaps what follows.
  const bool partLeftOut = bytes->count('\0') > nuls(text);
  return {std::move(text), partLeftOut};
}

ClipboardContent::ClipboardContent() : data_(std::make_unique<QMimeData>()) {}
ClipboardContent::~ClipboardContent() = default;
ClipboardContent::ClipboardContent(ClipboardContent&&) noexcept = default;
ClipboardContent& ClipboardContent::operator=(ClipboardContent&&) noexcept = default;

void ClipboardContent::setText(std::u16string_view text, int format) {
  switch (format) {
    case kPlainTextFormat:
      // Kept as text rather than as UTF-8 bytes, which have no form for a lone surrogate half:
      // a Paste in this window gives back the very characters of the box.
      data_->setText(toQString(text));
      break;
    case kRichTextFormat: {
      const QByteArray bytes = toQString(text).toUtf8();
      for (const QString& type : richTextMimeTypes()) data_->setData(type, bytes);
      break;
    }
    default:
      break;
  }
}

bool clipboardWrite(ClipboardContent content) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* written = content.data_.get();
  // Elsewhere the clipboard takes a write at once. An unfocused window hears no answer at all.
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
      QGuiApplication::focusWindow() == nullptr) {
    clipboard->setMimeData(content.data_.release());  // the clipboard takes the data over
    return true;
  }
  // Qt tells of the write itself at once, and of each later change of the clipboard when the
  // compositor's news of it arrives; a compositor answers a write within milliseconds, and
  // silence for this long is a refusal. An accepted write stays the selection until another
  // program's ends it, which Qt hears as this window's ownership ending. So a second change
  // hard on the first, while Qt still counts the write as the content, means that the write
  // never was the selection: weston refuses a second write under one input event by dropping
  // this window's earlier content (which Qt ends with the new write), then offers the copy of
  // it that weston keeps. The user's clicks wait meanwhile.
  constexpr int kAnswerWaitMs = 1000;
  constexpr int kSettleMs = 100;
  clipboard->setMimeData(content.data_.release());
  QEventLoop answer;
  QTimer wait;
  wait.setSingleShot(true);
  int changes = 0;
  QObject::connect(&wait, &QTimer::timeout, &answer, &QEventLoop::quit);
  const QMetaObject::Connection heard =
      QObject::connect(clipboard, &QClipboard::dataChanged, &answer, [&wait, &changes] {
        if (++changes == 1) wait.start(kSettleMs);
      });
  wait.start(kAnswerWaitMs);
  answer.exec(QEventLoop::ExcludeUserInputEvents);
  QObject::disconnect(heard);
  // Qt's Wayland platform shows no offer while it counts this window as the owner, so the
  // compositor's answer cannot be told from other news: the focus leaving the window or
  // coming back meanwhile counts as news too. Qt stops counting the write as the content when
  // the compositor ends its ownership, which only the selection has: the write reached the
  // clipboard, and another program has already replaced it.
  const bool held = clipboard->mimeData() == written;
  if (!held || changes == 1) return true;
  // Dropping the refused write asks the compositor to empty the clipboard under the same input
  // event, which it refuses as well: only Qt's own count of the content changes.
  clipboard->clear();
  return false;
}

void messageBox(QWidget* parent, const QString& prompt, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, prompt, QMessageBox::Ok, parent);
  // QMessageBox sizes itself to its prompt alone, and the window manager cuts a title wider than
  // the box. Room for the title in the bold face of most title bars, a quarter wider for faces
  // larger than the application's, and for the title bar's icon and buttons.
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  constexpr int kTitleBarControls = 160;  // pixels
  const int titleWidth =
      QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + kTitleBarControls;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // A busy pointer of the caller would otherwise hang over the box.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  box.exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
}

BusyCursor::BusyCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace brelix::ui
