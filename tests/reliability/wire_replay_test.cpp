// The renderer's bytes through a real terminal emulator (libvterm): after every flush the terminal
// must show exactly the screen the program drew, over many random frames of small changes (each
// flush ordered by the renderer's search) and over whole races of every distance in the harness.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/r250.h"
#include "door.h"
#include "door/cp437.h"
#include "door/renderer.h"
#include "door/screen.h"
#include "door/session.h"
#include "door/transport_scripted.h"
#include "race/race.h"
#include "store/state.h"
#include "support/harness.h"
#include "support/pty_terminal.h"
#include "unit/play_day_fixture.h"

namespace {

bool is_blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

// Every cell but the bottom-right one (never written) as libvterm draws it: a blank by its
// background, any other glyph by its character, colour and brightness.
::testing::AssertionResult terminal_shows(const pty_test::VirtualScreen& terminal,
                                          const door::Screen& program) {
  for (int row = 0; row < door::kScreenRows; ++row) {
    for (int col = 0; col < door::kScreenCols; ++col) {
      if (row == door::kScreenRows - 1 && col == door::kScreenCols - 1) {
        continue;
      }
      const door::Cell& cell = program.at(row, col);
      const int shown = terminal.attr(row, col);
      std::string glyph;
      door::append_cp437_as_utf8(glyph, cell.ch);
      const bool same =
          is_blank(cell.ch)
              ? terminal.glyph(row, col) == " " && (shown >> 4) == door::background_of(cell.attr)
              : terminal.glyph(row, col) == glyph && shown == (cell.attr & 0x7F);
      if (!same) {
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": the terminal shows '"
               << terminal.glyph(row, col) << "' in " << shown << ", the program drew "
               << int(cell.ch) << " in " << int(cell.attr);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(WireReplay, RandomFramesOfSmallChanges) {
  door::Screen program;
  door::Renderer renderer(door::Charset::Utf8);
  pty_test::VirtualScreen terminal(true);
  std::uint32_t seed = 77;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string out;
  for (int frame = 0; frame < 3000; ++frame) {
    const int writes = static_cast<int>(next(6)) + 1;
    for (int i = 0; i < writes; ++i) {
      program.set_cursor(static_cast<int>(next(25)), static_cast<int>(next(80)));
      program.set_attr(static_cast<std::uint8_t>(next(128)));
      for (int k = static_cast<int>(next(4)); k >= 0; --k) {
        const std::uint32_t pick = next(3);
        program.put_glyph(pick == 0   ? ' '
                          : pick == 1 ? static_cast<std::uint8_t>('A' + next(26))
                                      : static_cast<std::uint8_t>(0xB0 + next(48)));
      }
    }
    if (frame % 211 == 13) {
      program.write("\f");
    }
    program.set_cursor(static_cast<int>(next(25)), static_cast<int>(next(80)));
    out.clear();
    renderer.flush(program, out);
    terminal.feed(out);
    ASSERT_TRUE(terminal_shows(terminal, program)) << "frame " << frame;
  }
}

// Every flush of whole races, of every distance, as the track shows them. The harness calls
// the check at the input poll after each flush, when the screen is as it was flushed.
TEST(WireReplay, WholeRaces) {
  test::Harness h;
  pty_test::VirtualScreen terminal(true);
  std::size_t fed = 0;
  int flushes = 0;
  h.run([&] {
    door::Session& session = *door::current_session();
    session.renderer().set_charset(door::Charset::Utf8);
    const auto& line = static_cast<door::ScriptedTransport&>(session.transport());
    h.watch([&] {
      if (::testing::Test::HasFatalFailure()) {
        return;  // one screen that differs is enough
      }
      terminal.feed(std::string_view(line.wire()).substr(fed));
      fed = line.wire().size();
      ++flushes;
      ASSERT_TRUE(terminal_shows(terminal, session.screen())) << "flush " << flushes;
    });
    for (std::uint8_t length = 0; length < 8 && !::testing::Test::HasFatalFailure(); ++length) {
      play_day::set_up_day({12, 12, 12}, {length, length, length});
      r250_init(length);
      HorsesThisRace = 12;
      SetHorsesInGate();
      game::Race race;
      race.RaceLoop(12);
    }
  });
  EXPECT_GT(flushes, 8 * 200);
}

}  // namespace
