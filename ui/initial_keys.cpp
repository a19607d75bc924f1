#include "ui/initial_keys.h"

namespace brelix::ui {

InitialKeys readInitialKeys() {
  InitialKeys keys;
  const auto take = [&keys](KeyRole role, std::u16string& text) {
    InitialKey key = readInitialKey(role);
    if (key.ok) {
      text = std::move(key.text);
    } else {
      keys.problems.push_back(key.where + ": " + key.error +
                              ".\nThe key box starts with the shipped default.");
    }
  };
  take(KeyRole::kGroup, keys.groupKey);
  take(KeyRole::kDay, keys.dayKey);
  return keys;
}

}  // namespace brelix::ui
