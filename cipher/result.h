#pragma once

// Errors of the cipher engine. An operation that can fail returns a Result<T> or a Status, which
// the caller must look at: the engine never hands back a silently wrong text.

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

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(CipherError error) : v_(error) {}   // NOLINT: implicit on purpose

  bool ok() const { return v_.index() == 0; }
  // REQUIRES: ok()
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  // REQUIRES: !ok()
  CipherError error() const { return std::get<1>(v_); }

 private:
  std::variant<T, CipherError> v_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(CipherError error) : failed_(true), error_(error) {}  // NOLINT: implicit on purpose

  bool ok() const { return !failed_; }
  // REQUIRES: !ok()
  CipherError error() const { return error_; }

 private:
  bool failed_ = false;
  CipherError error_ = CipherError::kAlphabetNotDerived;
};

}  // namespace brelix
