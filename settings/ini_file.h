// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// One key of a settings file's General section, read without Qt as Qt's QSettings (IniFormat,
// Qt 6) reads it: users write the file after Qt's documentation of that format, so the window and
// brelix-cli must both take from it what QSettings would take. settings/ini_file_test.cpp holds
// QSettings to this, case by case.
//
// What that means, in short:
//  - A line is "key=value", a "[section]" header or a ";" comment; a line goes on past a line
//    break inside double quotes and after a backslash. An unquoted ";" ends the line: the rest
//    is a comment.
//  - The General section is the lines before any header and those under "[General]" (any case);
//    "[%General]" is a section called "General", and other names are %-decoded like keys.
//  - Keys are compared case-sensitively after %-decoding ("%49" or "%U0049" is "I", "\" is "/");
//    the last line that sets a key wins.
//  - The value: spaces around it go, double quotes are removed, C escapes (\n, \", \\, \x41,
//    \101, ...) are resolved, an unquoted "," makes it a list, and "@" starts a typed value
//    (@String(...), @ByteArray(...), @Variant(...), @Invalid(), "@@" for a plain "@").
//  - Nothing makes the file as a whole malformed: QSettings reads on past a header without "]"
//    or a line without "=", and only notes them.
//  - A byte-order mark is left out wherever a key or a piece of a text begins with one.
//
// Example: readIniSetting("[General]\nName=\"a;b\" ; note\n", "Name") gives a text u"a;b".

#include <string>
#include <string_view>

namespace brelix {

struct IniSetting {
  enum class Kind {
    kAbsent,  // no line sets the key, or its value stands for none (@Invalid(), an empty
              // @Variant(...) or one of a type unknown to Qt Core)
    kText,    // a single text
    kOther,   // a list, or a typed value that is no text
  };
  bool found = false;  // a line sets the key, even where its value stands for none
  Kind kind = Kind::kAbsent;
  std::u16string text;  // kText: quotes removed, escapes resolved
  // The bytes after "=" up to the line's end, with the comment that cut the line (what the user
  // wrote, before quotes and escapes are read) are valid UTF-8. Where they are not, QSettings
  // puts U+FFFD in the text.
  bool utf8 = true;
  // The line was cut at a ";" outside double quotes, and the value before it was not written
  // wholly in double quotes: QSettings read a value cut short.
  bool cutShort = false;
};

// `file`: the whole file's bytes. `key`: ASCII.
IniSetting readIniSetting(std::string_view file, std::string_view key);

}  // namespace brelix
