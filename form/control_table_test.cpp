// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The table of Form1's controls holds together: every name once, every frame, buddy and tab
// place that a row gives is one that the faces can carry out.

#include "form/control_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "form/form_model.h"

namespace brelix::form {
namespace {

static_assert(control("Command1").caption == "Encript");
static_assert(control("Grok").kind == ControlKind::kKeyBox);

bool findable(std::string_view name) {
  return std::ranges::any_of(kControls, [name](const ControlRow& row) { return row.name == name; });
}

TEST(ControlTableTest, everyNameIsOneControlAndEveryFrameAPanelOfTheForm) {
  std::set<std::string_view> names;
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "named twice";
    if (row.kind == ControlKind::kFrame) {
      EXPECT_TRUE(row.frame.empty());
      continue;
    }
    ASSERT_TRUE(findable(row.frame));
    const ControlRow& frame = control(row.frame);
    EXPECT_EQ(frame.kind, ControlKind::kFrame);
    // Within its frame, as the window clips it.
    EXPECT_GE(row.place.left, 0);
    EXPECT_GE(row.place.top, 0);
    EXPECT_LE(row.place.left + row.place.width, frame.place.width);
    EXPECT_LE(row.place.top + row.place.height, frame.place.height);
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

// The reading order is 1, 2, ... over every control but the frames, each once, and each
// label is read next to the control it names.
TEST(ControlTableTest, theReadingOrderCountsEveryControlOnce) {
  std::vector<int> places;
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(std::string(row.name));
    if (row.kind == ControlKind::kFrame) {
      EXPECT_EQ(row.order, 0);
      continue;
    }
    places.push_back(row.order);
    if (!row.buddy.empty()) {
      EXPECT_EQ(std::abs(row.order - control(row.buddy).order), 1);
    }
  }
  std::ranges::sort(places);
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], int(i) + 1);
}

// Assistive technology can name every control that takes the focus and say what it does: a
// caption of its own or a label naming it, and a description.
TEST(ControlTableTest, everyControlThatTakesTheFocusHasANameAndADescription) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(std::string(row.name));
    const auto labels = std::ranges::count_if(
        kControls, [&row](const ControlRow& label) { return label.buddy == row.name; });
    if (!row.buddy.empty()) {
      EXPECT_EQ(row.kind, ControlKind::kLabel);
      ASSERT_TRUE(findable(row.buddy));
      EXPECT_NE(control(row.buddy).kind, ControlKind::kLabel);
    }
    if (!takesFocus(row)) continue;
    EXPECT_EQ(labels + (row.caption.empty() ? 0 : 1), 1) << "one name";
    EXPECT_FALSE(row.description.empty());
    EXPECT_EQ(description(row.name), row.description);
  }
  EXPECT_EQ(description("Label10"), control("Label10").description);
  EXPECT_EQ(description("no such control"), "");
}

}  // namespace
}  // namespace brelix::form
