// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "settings/settings_module.h"

namespace {

constexpr brelix::SettingsModule kModule{brelix::readInitialKey};

}  // namespace

extern "C" __attribute__((visibility("default"))) const brelix::SettingsModule*
brelixSettingsModule() {
  return &kModule;
}
