// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Errors of the cipher engine. An operation that can fail returns a Result<T> or a Status, which
// the caller must look at: the engine never hands back a silently wrong text.

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace brelix {

enum class CipherError {
  // The weighted sum of the group key (GROK) would pass 2,147,483,647.
  kGroupKeyTooLong,
  // The weighted sum of the key of the day (KOD) would pass 2,147,483,647.
  kDayKeyTooLong,
  // A run handed to EncipherRun holds a character outside codes 32..125.
  kCharacterOutsideAlphabet,
  // The cipher state lacks a keyed alphabet (its key was refused and never replaced).
  kAlphabetNotDerived,
};

// A sentence for the user, e.g. "The group key (GROK) is too long."
std::string_view errorMessage(CipherError error);

// Result<T, E>: a value of T, or an error of E. The engine's operations fail with CipherError;
// the settings reader and brelix-cli use the same two classes with error types of their own.
template <typename T, typename E = CipherError>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return v_.index() == 0; }
  // REQUIRES: ok()
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  // REQUIRES: !ok()
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// BasicStatus<E>: success, or an error of E, for operations that return nothing else.
template <typename E>
class [[nodiscard]] BasicStatus {
 public:
  BasicStatus() = default;
  BasicStatus(E error) : error_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return !error_.has_value(); }
  // REQUIRES: !ok()
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

using Status = BasicStatus<CipherError>;

}  // namespace brelix
