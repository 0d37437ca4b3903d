// The editor menu: its warning, its pop-up, the way into each editor and out of editor mode.
#include <gtest/gtest.h>

#include <string>

#include "door.h"
#include "editor_menu.h"
#include "support/harness.h"

using namespace editor;

TEST(EditorMenu, EscEndsEditorMode) {
  test::Harness h;
  h.type("\x1b");
  EXPECT_EQ(h.run(trot_editor), -1);
  EXPECT_EQ(h.text_at(10, 36, 8), "WARNING!");
  EXPECT_EQ(h.attr_at(10, 36), 78);
  EXPECT_EQ(h.text_at(11, 16, 48), "DO NOT RUN the Player Editor or the Horse Editor");
  EXPECT_EQ(h.text_at(14, 16, 47), "corruption of the player and/or horse database.");
  EXPECT_EQ(h.attr_at(14, 16), 79);
  EXPECT_NE(h.wire().find("Trottarine System Editor"), std::string::npos);
  EXPECT_EQ(od_control.od_menu_highlight_col, 48);
  EXPECT_EQ(od_control.od_menu_highkey_col, 57);
}

// Each editor returns to the menu, which shows its warning again; Exit ends editor mode.
TEST(EditorMenu, EditorsReturnToMenu) {
  test::Harness h;
  h.type(
      "HQ"
      "PQ"
      "x");
  EXPECT_EQ(h.run(trot_editor), -1);
  const std::string& wire = h.wire();
  const auto horse = wire.find("Trottarine - Horse Editor");
  const auto player = wire.find("Trottarine - Player Editor");
  ASSERT_NE(horse, std::string::npos);
  ASSERT_NE(player, std::string::npos);
  EXPECT_NE(wire.find("WARNING!", player), std::string::npos);
}

// Without ANSI graphics the menu cannot be shown: editor mode ends after a message instead of
// asking again for ever.
TEST(EditorMenu, WithoutGraphicsEndsEditorMode) {
  test::Harness h;
  h.type(" ");
  EXPECT_EQ(h.run([] {
    od_control.user_ansi = false;
    od_control.user_avatar = false;
    od_control.user_rip = false;
    trot_editor();
  }),
            -1);
  EXPECT_TRUE(h.screen_shows("The editor menu needs ANSI or AVATAR graphics."));
}
