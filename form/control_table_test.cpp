// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The table of Form1's controls holds together: every name once, every frame, buddy and tab
// place that a row gives is one that the faces can carry out.

#include "form/control_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "form/form_model.h"

namespace brelix::form {
namespace {

static_assert(control("Command1").caption == "Encript");
static_assert(control("Grok").kind == ControlKind::kKeyBox);

bool findable(std::string_view name) {
  return std::ranges::any_of(kControls,
                             [name](const ControlSpec& spec) { return spec.name == name; });
}

// A control that Tab reaches: enabled, and neither a caption nor a panel nor a rule.
bool takesFocus(const ControlSpec& spec) {
  switch (spec.kind) {
    case ControlKind::kFrame:
    case ControlKind::kTitle:
    case ControlKind::kLabel:
    case ControlKind::kLine:
      return false;
    default:
      return spec.enabled;
  }
}

TEST(ControlTableTest, everyNameIsOneControlAndEveryFrameAPanelOfTheForm) {
  std::set<std::string_view> names;
  for (const ControlSpec& spec : kControls) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_TRUE(names.insert(spec.name).second) << "named twice";
    if (spec.kind == ControlKind::kFrame) {
      EXPECT_TRUE(spec.frame.empty());
      continue;
    }
    ASSERT_TRUE(findable(spec.frame));
    const ControlSpec& frame = control(spec.frame);
    EXPECT_EQ(frame.kind, ControlKind::kFrame);
    // Within its frame, as the window clips it.
    EXPECT_GE(spec.place.left, 0);
    EXPECT_GE(spec.place.top, 0);
    EXPECT_LE(spec.place.left + spec.place.width, frame.place.width);
    EXPECT_LE(spec.place.top + spec.place.height, frame.place.height);
  }
}

// Every box of the form model and every control that it moves the focus to or sets is a row.
TEST(ControlTableTest, theFormModelsControlsAreRowsOfTheirKind) {
  for (Box box : kBoxes) {
    SCOPED_TRACE(std::string(name(box)));
    ASSERT_TRUE(findable(name(box)));
    const ControlKind kind = control(name(box)).kind;
    EXPECT_TRUE(kind == ControlKind::kTextBox || kind == ControlKind::kKeyBox);
  }
  for (Control focus : {Control::SrcMsg, Control::Command1, Control::Command2}) {
    ASSERT_TRUE(findable(name(focus)));
    EXPECT_TRUE(takesFocus(control(name(focus))));
  }
  for (CheckBox box : {CheckBox::GK_key, CheckBox::PP_key}) {
    ASSERT_TRUE(findable(name(box)));
    EXPECT_EQ(control(name(box)).kind, ControlKind::kCheckBox);
  }
}

// The tab order is 1, 2, ... over exactly the controls that take the focus.
TEST(ControlTableTest, theTabOrderCountsEveryControlThatTakesTheFocusOnce) {
  std::vector<int> places;
  for (const ControlSpec& spec : kControls) {
    SCOPED_TRACE(std::string(spec.name));
    if (takesFocus(spec)) {
      EXPECT_GT(spec.tab, 0);
      places.push_back(spec.tab);
    } else {
      EXPECT_EQ(spec.tab, 0);
    }
  }
  std::ranges::sort(places);
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], int(i) + 1);
}

// Assistive technology can name every control that takes the focus and say what it does: a
// caption of its own or a label naming it, and a description.
TEST(ControlTableTest, everyControlThatTakesTheFocusHasANameAndADescription) {
  for (const ControlSpec& spec : kControls) {
    SCOPED_TRACE(std::string(spec.name));
    const auto labels = std::ranges::count_if(
        kControls, [&spec](const ControlSpec& label) { return label.buddy == spec.name; });
    if (!spec.buddy.empty()) {
      EXPECT_EQ(spec.kind, ControlKind::kLabel);
      ASSERT_TRUE(findable(spec.buddy));
      EXPECT_NE(control(spec.buddy).kind, ControlKind::kLabel);
    }
    if (!takesFocus(spec)) continue;
    EXPECT_EQ(labels + (spec.caption.empty() ? 0 : 1), 1) << "one name";
    EXPECT_FALSE(spec.description.empty());
    EXPECT_EQ(description(spec.name), spec.description);
  }
  EXPECT_EQ(description("Label10"), control("Label10").description);
  EXPECT_EQ(description("no such control"), "");
}

}  // namespace
}  // namespace brelix::form
