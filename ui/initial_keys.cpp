#include "ui/initial_keys.h"

namespace brelix::ui {

InitialKeys readInitialKeys() {
  InitialKeys keys;
  const auto take = [&keys](KeyRole role, std::u16string& text) {
    Result<InitialKey, SettingsError> key = readInitialKey(role);
    if (key.ok()) {
      text = std::move(key.value().text);
    } else {
      keys.problems.push_back(key.error().where + ": " + key.error().message +
                              ".\nThe key box starts with the shipped default.");
    }
  };
  take(KeyRole::kGroup, keys.groupKey);
  take(KeyRole::kDay, keys.dayKey);
  return keys;
}

}  // namespace brelix::ui
