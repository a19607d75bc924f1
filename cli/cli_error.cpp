// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/cli_error.h"

#include <cstring>
#include <string>

#include "speed/utf8.h"

namespace brelix {
namespace {

// Characters that a terminal does not show as themselves: C0 and C1 controls, DEL, and the line
// and paragraph separators.
bool isUnprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// ASCII that the shell would take for something else than part of a word.
bool isShellSpecial(char c, std::size_t at, std::size_t size) {
  switch (c) {
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
      return true;
    case '#':
    case '~':  // a comment, the home folder: only at the start of a word
      return at == 0;
    case '{':
    case '}':  // only alone
      return size == 1;
    default:
      return false;
  }
}

void appendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                            static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7))};
      out.append(octal, sizeof octal);
    }
  }
}

// What quoting a name takes, from one pass over its bytes.
struct QuotingNeeds {
  bool quotes = false;
  bool escapes = false;
  bool singleQuote = false;
  bool doubleQuoteSpecial = false;  // what double quotes would not keep as it is
};

QuotingNeeds quotingNeeds(std::string_view name) {
  QuotingNeeds needs;
  needs.quotes = name.empty();
  for (std::size_t at = 0; at < name.size();) {
    const auto [length, c] = utf8::sequenceAt(name, at);
    if (length == 0 || isUnprintable(c)) {
      needs.escapes = true;
      at += length == 0 ? 1 : length;
      continue;
    }
    if (length == 1 && isShellSpecial(name[at], at, name.size())) {
      needs.quotes = true;
      if (c == '\'') {
        needs.singleQuote = true;
      } else if (c == '"' || c == '$' || c == '`' || c == '\\' || c == '!') {
        needs.doubleQuoteSpecial = true;
      }
    }
    at += length;
  }
  return needs;
}

// Single quotes around the printable parts, $'...' around each run of escapes, and '\'' for
// a single quote.
std::string quoteAndEscape(std::string_view name) {
  std::string out = "'";
  bool inQuotes = true;
  for (std::size_t at = 0; at < name.size();) {
    const auto [length, c] = utf8::sequenceAt(name, at);
    if (length == 0 || isUnprintable(c)) {
      if (inQuotes)
        out += "'$'";
      else
        out.pop_back();  // continue the $'...' just closed
      const std::size_t end = at + (length == 0 ? 1 : length);
      for (; at < end; ++at) appendEscape(out, static_cast<unsigned char>(name[at]));
      out += '\'';
      inQuotes = false;
      continue;
    }
    if (!inQuotes) {
      out += '\'';
      inQuotes = true;
    }
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.append(name, at, length);
    }
    at += length;
  }
  if (inQuotes) out += '\'';
  return out;
}

}  // namespace

CliError usageError(std::string_view message) {
  return {kExitUsage, std::string(message) + " Try 'brelix-cli --help'."};
}

std::string errnoText(int errnum) {
  // Unlike strerror(), neither depends on the locale nor shares a buffer between threads.
  if (const char* text = strerrordesc_np(errnum)) return text;
  return "error " + std::to_string(errnum);
}

CliError systemError(std::string_view what, int errnum) {
  return {kExitRefused, std::string(what) + ": " + errnoText(errnum)};
}

std::string quoteName(std::string_view name) {
  const QuotingNeeds needs = quotingNeeds(name);
  if (!needs.quotes && !needs.escapes) return std::string(name);
  if (needs.singleQuote && !needs.doubleQuoteSpecial && !needs.escapes) {
    return '"' + std::string(name) + '"';
  }
  return quoteAndEscape(name);
}

std::string quoteAlways(std::string_view name) {
  std::string quoted = quoteName(name);
  if (quoted == name) return '\'' + quoted + '\'';
  return quoted;
}

}  // namespace brelix
