// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "settings/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "speed/utf8.h"

namespace brelix {
namespace {

// The blanks that QSettings skips before a line.
bool isLineSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The blanks trimmed off a key or a section's name (as isspace in the C locale).
bool isTrimSpace(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isTrimSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isLineBreak(char c) {
  return c == '\n' || c == '\r';
}

struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;                          // one past the line's last byte
  std::size_t equals = std::string_view::npos;  // the first "=" outside double quotes
};

// The next line from `pos` on, as QSettings splits the file: blanks and comments before it are
// skipped, double quotes and a backslash carry it past a line break, and an unquoted ";" ends
// it. None at the file's end.
std::optional<Line> nextLine(std::string_view data, std::size_t& pos) {
  Line line;
  line.begin = pos;
  while (line.begin < data.size() && isLineSpace(data[line.begin])) ++line.begin;
  bool quoted = false;
  std::size_t i = line.begin;
  while (i < data.size()) {
    const char c = data[i++];
    if (c == '=') {
      if (!quoted && line.equals == std::string_view::npos) line.equals = i - 1;
    } else if (isLineBreak(c)) {
      if (i == line.begin + 1) {
        ++line.begin;
      } else if (!quoted) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < data.size()) {
        const char escaped = data[i++];
        // A backslash before a CR LF or an LF CR joins the next line.
        if (i < data.size() &&
            ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n'))) {
          ++i;
        }
      }
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';') {
      if (i == line.begin + 1) {
        while (i < data.size() && !isLineBreak(data[i])) ++i;
        while (i < data.size() && isLineSpace(data[i])) ++i;
        line.begin = i;
      } else if (!quoted) {
        --i;
        break;
      }
    }
  }
  pos = i;
  line.end = i;
  if (line.end == line.begin) return std::nullopt;
  return line;
}

int hexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number that Qt reads from the digits of a "%" escape in a key (QByteArray::toUShort in
// base 16): blanks around it, a "+" and a "0x" before it are let through.
std::optional<char16_t> hexNumber(std::u16string_view digits) {
  std::size_t i = 0;
  while (i < digits.size() && isTrimSpace(digits[i])) ++i;
  if (i < digits.size() && digits[i] == '+') ++i;
  if (i + 1 < digits.size() && digits[i] == '0' && (digits[i + 1] == 'x' || digits[i + 1] == 'X') &&
      i + 2 < digits.size() && hexDigit(digits[i + 2]) >= 0) {
    i += 2;
  }
  const std::size_t first = i;
  std::uint32_t value = 0;
  while (i < digits.size() && hexDigit(digits[i]) >= 0) value = value * 16 + hexDigit(digits[i++]);
  if (i == first) return std::nullopt;
  while (i < digits.size() && isTrimSpace(digits[i])) ++i;
  if (i != digits.size()) return std::nullopt;
  return static_cast<char16_t>(value);
}

// UTF-8 into UTF-16, U+FFFD in place of each byte that starts no valid sequence. Returns
// whether there was none.
bool appendUtf8(std::u16string& out, std::string_view bytes) {
  bool valid = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const utf8::Sequence sequence = utf8::sequenceAt(bytes, i);
    if (sequence.length == 0) {
      out += u'\uFFFD';
      valid = false;
      ++i;
      continue;
    }
    i += sequence.length;
    if (sequence.codePoint > 0xFFFF) {
      const char32_t above = sequence.codePoint - 0x10000;
      out += static_cast<char16_t>(0xD800 + (above >> 10));
      out += static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    } else {
      out += static_cast<char16_t>(sequence.codePoint);
    }
  }
  return valid;
}

// A key or a section's name as QSettings decodes it: UTF-8 (a byte-order mark before it left
// out), "\" a "/", "%XX" and "%UXXXX" the character of that code.
std::u16string decodedKey(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::u16string key;
  appendUtf8(key, bytes);
  std::u16string result;
  std::size_t i = 0;
  while (i < key.size()) {
    const char16_t c = key[i];
    if (c == '\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (c != '%' || i + 1 == key.size()) {
      result += c;
      ++i;
      continue;
    }
    std::size_t first = i + 1;
    std::size_t count = 2;
    if (key[first] == 'U') {
      ++first;
      count = 4;
    }
    const std::optional<char16_t> code =
        first + count > key.size() ? std::nullopt
                                   : hexNumber(std::u16string_view(key).substr(first, count));
    if (!code) {
      result += u'%';
      ++i;
      continue;
    }
    result += *code;
    i = first + count;
  }
  return result;
}

void chopTrailingSpaces(std::u16string& text, std::size_t limit) {
  while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
}

// A value read as QSettings reads it, from the start: its texts, one, or several where an
// unquoted "," parts them.
class ValueReader {
 public:
  explicit ValueReader(std::string_view value) : value_(value) {}

  std::vector<std::u16string> texts() &&;

 private:
  void skipSpaces() {
    while (i_ < value_.size() && (value_[i_] == ' ' || value_[i_] == '\t')) ++i_;
  }
  // Reads the escape at the backslash; false where the value ends inside it, which leaves the
  // trailing blanks in.
  bool readEscape();
  // An octal or hexadecimal escape's digits; the code is cut to 16 bits, as QSettings does.
  void readNumber(int base, char16_t code);
  void readQuote();
  void endText();  // at an unquoted ","
  void readPiece();

  std::string_view value_;
  std::size_t i_ = 0;
  std::vector<std::u16string> texts_;
  std::u16string text_;
  bool quoted_ = false;
  bool partQuoted_ = false;  // the current text had double quotes
  std::size_t chopLimit_ = 0;
  bool decoding_ = false;
};

std::vector<std::u16string> ValueReader::texts() && {
  skipSpaces();
  bool chopAtEnd = true;
  while (i_ < value_.size()) {
    const char c = value_[i_];
    if (c == '\\') {
      if (!readEscape()) {
        chopAtEnd = false;
        break;
      }
    } else if (c == '"') {
      readQuote();
    } else if (c == ',' && !quoted_) {
      endText();
    } else {
      readPiece();
    }
  }
  if (!partQuoted_ && chopAtEnd) chopTrailingSpaces(text_, chopLimit_);
  texts_.push_back(std::move(text_));
  return std::move(texts_);
}

bool ValueReader::readEscape() {
  static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                         {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                         {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  ++i_;
  if (i_ >= value_.size()) return false;
  const char escaped = value_[i_++];
  for (const auto& escape : kEscapes) {
    if (escaped == escape[0]) {
      text_ += static_cast<char16_t>(escape[1]);
      chopLimit_ = text_.size();
      return true;
    }
  }
  if (escaped == 'x') {
    if (i_ >= value_.size()) return false;
    if (hexDigit(value_[i_]) >= 0) readNumber(16, 0);
  } else if (escaped >= '0' && escaped <= '7') {
    readNumber(8, static_cast<char16_t>(escaped - '0'));
  } else if (isLineBreak(escaped)) {
    if (i_ < value_.size() && isLineBreak(value_[i_]) && value_[i_] != escaped) ++i_;
  }
  // Any other escaped character is left out.
  chopLimit_ = text_.size();
  return true;
}

void ValueReader::readNumber(int base, char16_t code) {
  while (i_ < value_.size()) {
    const int digit = hexDigit(value_[i_]);
    if (digit < 0 || digit >= base) break;
    code = static_cast<char16_t>(code * base + digit);
    ++i_;
  }
  text_ += code;
}

void ValueReader::readQuote() {
  ++i_;
  partQuoted_ = true;
  quoted_ = !quoted_;
  // A text that had double quotes keeps its trailing spaces, so no limit for them is kept here.
  if (!quoted_) skipSpaces();
}

void ValueReader::endText() {
  if (!partQuoted_) chopTrailingSpaces(text_, chopLimit_);
  texts_.push_back(std::move(text_));
  text_.clear();
  chopLimit_ = 0;
  partQuoted_ = false;
  ++i_;
  skipSpaces();
}

void ValueReader::readPiece() {
  std::size_t j = i_ + 1;
  while (j < value_.size() && value_[j] != '\\' && value_[j] != '"' && value_[j] != ',') ++j;
  std::string_view piece = value_.substr(i_, j - i_);
  // One decoder reads all the value's pieces: a byte-order mark goes only before the first.
  if (!decoding_ && piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
  decoding_ = true;
  appendUtf8(text_, piece);
  i_ = j;
}

std::vector<std::u16string> valueTexts(std::string_view value) {
  return ValueReader(value).texts();
}

// The types whose codes Qt Core loads from a stream of Qt 4.0 or 5.6 (its built-in types
// below QMetaType::User, with Qt 4's codes from 128 on moved down by 97), the string's among
// them; a code of any other, a widget's or a user's type, loads as no value.
constexpr std::uint32_t kStringType = 10;
bool isCoreType(std::uint32_t type, bool qt4) {
  if (qt4 && type >= 128) type -= 97;
  return (type >= 1 && type <= 26) || (type >= 28 && type <= 42) || (type >= 44 && type <= 58);
}

std::uint32_t bigEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// A value that QSettings wrote with QDataStream (@Variant in Qt 4.0's form, @DateTime in Qt
// 5.6's), each character of the text one byte.
IniSetting streamedValue(std::u16string_view text, bool qt4) {
  std::string bytes;
  for (const char16_t c : text) bytes += c > 0xFF ? '?' : static_cast<char>(c);
  IniSetting setting;
  if (bytes.size() < 4) return setting;  // no type: no value
  const std::uint32_t type = bigEndian32(bytes);
  if (!isCoreType(type, qt4)) return setting;
  if (type != kStringType) {
    setting.kind = IniSetting::Kind::kOther;
    return setting;
  }
  setting.kind = IniSetting::Kind::kText;
  // Qt 5.6's form has a byte that flags a null value, the text follows it all the same.
  std::size_t at = qt4 ? 4 : 5;
  if (bytes.size() < at + 4) return setting;
  const std::uint32_t length = bigEndian32(std::string_view(bytes).substr(at));
  at += 4;
  // A null text, an odd length or a text cut short all read as the empty text.
  if (length == 0xFFFFFFFF || length % 2 != 0 || bytes.size() - at < length) return setting;
  for (std::size_t k = 0; k < length; k += 2) {
    setting.text += static_cast<char16_t>(static_cast<unsigned char>(bytes[at + k]) << 8 |
                                          static_cast<unsigned char>(bytes[at + k + 1]));
  }
  return setting;
}

// How many parts QSettings finds between "@Rect(" (or "@Size(", "@Point(") and the end.
std::size_t argumentCount(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = text.find(u'(') + 1; i < text.size(); ++i) {
    if (text[i] == u' ' || text[i] == u')') ++count;
  }
  return count;
}

// One text read as a value: a plain text, or the typed value that an "@" starts.
IniSetting typedValue(std::u16string text) {
  IniSetting setting;
  const auto other = [] {
    IniSetting value;
    value.kind = IniSetting::Kind::kOther;
    return value;
  };
  if (text.starts_with(u"@") && text.ends_with(u')')) {
    if (text.starts_with(u"@ByteArray(")) return other();
    if (text.starts_with(u"@String(")) {
      setting.kind = IniSetting::Kind::kText;
      setting.text = text.substr(8, text.size() - 9);
      return setting;
    }
    if (text.starts_with(u"@Variant("))
      return streamedValue(std::u16string_view(text).substr(9), true);
    if (text.starts_with(u"@DateTime(")) {
      return streamedValue(std::u16string_view(text).substr(10), false);
    }
    if (text.starts_with(u"@Rect(") && argumentCount(text) == 4) return other();
    if ((text.starts_with(u"@Size(") || text.starts_with(u"@Point(")) && argumentCount(text) == 2) {
      return other();
    }
    if (text == u"@Invalid()") return setting;
  }
  if (text.starts_with(u"@@")) text.erase(0, 1);
  setting.kind = IniSetting::Kind::kText;
  setting.text = std::move(text);
  return setting;
}

// The value of a "key=value" line, after the "=" (`value`) and with the comment that cut the
// line, if one did (`comment`).
IniSetting readValue(std::string_view value, std::string_view comment) {
  std::vector<std::u16string> texts = valueTexts(value);
  IniSetting setting;
  if (texts.size() > 1) {
    setting.kind = IniSetting::Kind::kOther;
  } else {
    setting = typedValue(std::move(texts.front()));
  }
  setting.found = true;
  std::u16string unused;
  setting.utf8 = appendUtf8(unused, std::string(value) + std::string(comment));
  if (!comment.empty()) {
    // A comment after a value written wholly in double quotes cuts nothing.
    bool quoted = false;
    bool sawQuotes = false;
    bool sawPlain = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char c = value[i];
      if (c == '\\') {
        ++i;
        sawPlain = sawPlain || !quoted;
      } else if (c == '"') {
        quoted = !quoted;
        sawQuotes = true;
      } else if (!quoted && c != ' ' && c != '\t') {
        sawPlain = true;
      }
    }
    setting.cutShort = sawPlain || !sawQuotes;
  }
  return setting;
}

// Whether a section header (without its brackets) names the General section.
bool isGeneral(std::string_view name) {
  constexpr std::string_view kGeneral = "general";
  if (name.size() != kGeneral.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kGeneral[i]) return false;
  }
  return true;
}

}  // namespace

IniSetting readIniSetting(std::string_view data, std::string_view key) {
  // The file's own byte-order mark, which editors on other systems write, is no part of its
  // first line (as QSettings has it since Qt 6.8; Qt 6.4 kept it there, so that a file that went
  // on with a space or a second mark lost its first key). One more where a key or a text begins
  // goes as well.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  std::vector<std::string_view> general;
  std::size_t sectionStart = 0;
  bool inGeneral = true;
  std::size_t pos = 0;
  while (const std::optional<Line> found = nextLine(data, pos)) {
    const std::string_view line = data.substr(found->begin, found->end - found->begin);
    if (!line.starts_with('[')) continue;
    if (inGeneral) general.push_back(data.substr(sectionStart, found->begin - sectionStart));
    const std::size_t close = line.find(']');
    // Any other name, "%General" too, is a section of that name, never the General one.
    inGeneral = isGeneral(
        trimmed(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
    sectionStart = pos;
  }
  if (inGeneral) general.push_back(data.substr(sectionStart));

  const std::u16string wanted(key.begin(), key.end());
  IniSetting setting;
  for (const std::string_view section : general) {
    std::size_t at = 0;
    while (const std::optional<Line> found = nextLine(section, at)) {
      if (found->equals == std::string_view::npos) continue;
      const std::string_view line = section.substr(found->begin, found->end - found->begin);
      const std::size_t equals = found->equals - found->begin;
      if (decodedKey(trimmed(line.substr(0, equals))) != wanted) continue;
      std::string_view comment;
      if (found->end < section.size() && section[found->end] == ';') {
        const std::size_t lineBreak = section.find_first_of("\r\n", found->end);
        comment = section.substr(found->end, lineBreak == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : lineBreak - found->end);
      }
      setting = readValue(line.substr(equals + 1), comment);
    }
  }
  return setting;
}

}  // namespace brelix
