// The od_* calls through a harness session: output on the grid, keys, sleeping, and every way out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "door.h"
#include "door/keys.h"
#include "door/session.h"
#include "support/harness.h"

namespace {

// Row 3 fills from column 5: "n=007" takes 5 to 9, "!" takes 10, the dashes 11 to 13 and "ok" 14
// and 15. Every call starts where the one before it left the cursor, so a wrong advance in one
// shifts all that follows.
TEST(Door, OutputCallsDrawOnTheGridAtTheCursorInTheCurrentColour) {
  test::Harness h;
  h.run([] {
    od_set_attrib(0x1E);
    od_set_cursor(3, 5);
    od_printf("%s=%03d", "n", 7);
    od_putch('!');
    od_repeat('-', 3);
    // A count of zero draws nothing and leaves the cursor where it was, so "ok" follows the dashes
    // directly.
    od_repeat('x', 0);
    // Foreground 12 on background 1 makes attribute 0x1C, which the check at column 14 expects.
    od_set_color(12, 1);
    od_disp_str("ok");
    od_set_cursor(4, 1);
    od_disp_str("erase me");
    // Column 6 is the blank after "erase". Clearing runs from the cursor to the end of the row, so
    // columns 1 to 5 survive.
    od_set_cursor(4, 6);
    od_clr_line();
  });
  EXPECT_EQ(h.row_text(3), "    n=007!---ok");
  EXPECT_EQ(h.attr_at(3, 5), 0x1E);
  EXPECT_EQ(h.attr_at(3, 14), 0x1C);
  EXPECT_EQ(h.text_at(3, 16, 1), " ");
  EXPECT_EQ(h.row_text(4), "erase");
}

TEST(Door, ClearingCallsBlankTheScreenAndHomeTheCursor) {
  // Both ways of clearing must give the same result, and each gets a fresh harness so that the
  // first pass leaves nothing behind for the second.
  for (const bool use_form_feed : {false, true}) {
    test::Harness h;
    h.run([use_form_feed] {
      od_printf("junk");
      od_set_attrib(0x0F);
      if (use_form_feed) {
        od_disp_emu("\f", TRUE);
      } else {
        od_clr_scr();
      }
      // Drawn without setting a position, so finding it at the start of row 1 proves that the
      // cursor went home.
      od_putch('A');
    });
    EXPECT_EQ(h.row_text(1), "A");
    EXPECT_FALSE(h.screen_shows("junk"));
  }
}

TEST(Door, WindowRestoresExactlyWhatLayUnderIt) {
  test::Harness h;
  std::string before, inside;
  h.run([&] {
    // Each row gets its own number as both text and attribute, so a cell restored from the wrong
    // row, or with the wrong colour, shows up.
    for (int row = 1; row <= 24; ++row) {
      od_set_cursor(row, 1);
      od_set_attrib(row);
      od_printf("%02d the quick brown fox jumps over the lazy dog", row);
    }
    before = h.screen_dump();
    ODWindow* w = od_window_create(10, 5, 30, 9, "Title", 0x1E, 0x1F, 0x17, 0);
    // A failed ASSERT leaves only this lambda; the checks after run still execute.
    ASSERT_NE(w, nullptr);
    inside = h.screen_dump();
    EXPECT_TRUE(od_window_remove(w));
    EXPECT_FALSE(od_window_remove(w)) << "a handle already removed is refused, never read";
  });
  EXPECT_EQ(h.screen_dump(), before);
  EXPECT_EQ(h.attr_at(5, 10), 5);
  // Without this check a window that drew nothing would pass the restore test.
  EXPECT_NE(inside, before);
}

TEST(Door, WindowHasFrameTitleAndColours) {
  test::Harness h;
  h.run([&] {
    // Columns 10 to 30 make 21 cells: two corners, the 7 characters of the title and 6 line
    // characters on either side. The title therefore covers columns 17 to 23, which is why column
    // 18 is checked for the title colour.
    ODWindow* w = od_window_create(10, 5, 30, 9, " Title ", 0x1E, 0x1F, 0x17, 0);
    ASSERT_NE(w, nullptr);
    // Columns 40 to 45 leave four cells between the corners, so the title is cut to "Too ".
    // Neither window is removed, because the grid is examined after the run.
    EXPECT_NE(od_window_create(40, 1, 45, 3, "Too long a title", 0x1E, 0x1F, 0x17, 0), nullptr);
  });
  EXPECT_EQ(h.text_at(1, 40, 6), "\xDAToo \xBF");
  EXPECT_EQ(h.text_at(5, 10, 21),
            "\xDA\xC4\xC4\xC4\xC4\xC4\xC4 Title \xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(h.text_at(6, 10, 3), "\xB3  ");
  EXPECT_EQ(h.text_at(6, 30, 1), "\xB3");
  EXPECT_EQ(h.text_at(9, 10, 1), "\xC0");
  EXPECT_EQ(h.text_at(9, 30, 1), "\xD9");
  EXPECT_EQ(h.attr_at(5, 10), 0x1E);
  EXPECT_EQ(h.attr_at(5, 18), 0x1F);
  EXPECT_EQ(h.attr_at(7, 20), 0x17);
}

TEST(Door, BadWindowRectangleGivesNullAndDrawsNothing) {
  struct Case {
    // In order: left and top below 1, right past 80, bottom past the screen, right before left,
    // bottom above top, and a window one column wide.
    int left, top, right, bottom;
  } cases[] = {{0, 1, 10, 5}, {1, 0, 10, 5}, {70, 1, 81, 5}, {1, 20, 10, 26},
               {10, 1, 5, 5}, {1, 5, 10, 3}, {5, 5, 5, 9}};
  test::Harness h;
  h.run([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(od_window_create(c.left, c.top, c.right, c.bottom, "x", 0x1F, 0x1F, 0x1F, 0),
                nullptr)
          << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
    // The rectangle in the next call is valid, so the null can only come from the caller having no
    // ANSI.
    od_control.user_ansi = false;
    EXPECT_EQ(od_window_create(1, 1, 10, 5, "x", 0x1F, 0x1F, 0x1F, 0), nullptr);
    EXPECT_FALSE(od_window_remove(nullptr));
  });
  // An untouched screen dumps as 25 empty rows, each ended by a newline.
  EXPECT_EQ(h.screen_dump(), std::string(25, '\n'));
}

TEST(Door, BoxIsASingleLineFrameInTheCurrentColourWithItsInsideBlanked) {
  test::Harness h;
  h.run([] {
    // Ten characters lie under a box that covers columns 2 to 6, so the "x" in columns 1 and 7
    // shows that the box stays within its edges.
    od_printf("xxxxxxxxxx");
    od_set_attrib(0x4F);
    od_draw_box(2, 1, 6, 3);
    od_draw_box(75, 20, 81, 26);  // off the screen: nothing
  });
  EXPECT_EQ(h.text_at(1, 1, 7), "x\xDA\xC4\xC4\xC4\xBFx");
  EXPECT_EQ(h.text_at(2, 2, 5), "\xB3   \xB3");
  EXPECT_EQ(h.text_at(3, 2, 5), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(h.attr_at(2, 4), 0x4F);
  EXPECT_EQ(h.row_text(20), "");
}

TEST(Door, GetKeyPollsOrWaitsOnTheVirtualClock) {
  test::Harness h;
  h.type_at(5000, "q");
  // Starts at 1 so that the expected 0 must come from the polling call.
  char polled = 1, waited = 0;
  std::int64_t waited_at = 0;
  h.run([&] {
    polled = od_get_key(FALSE);
    // Nothing is queued yet, so this call waits until virtual time reaches 5000 and the scripted
    // key arrives.
    waited = od_get_key(TRUE);
    waited_at = h.now_ms();
  });
  EXPECT_EQ(polled, 0);
  EXPECT_EQ(waited, 'q');
  EXPECT_EQ(waited_at, 5000);
}

TEST(Door, SleepAdvancesTheVirtualClockAndKeepsKeysTypedMeanwhile) {
  test::Harness h;
  h.type_at(100, "a");
  char key = 0;
  h.run([&] {
    // The key arrives at 100, inside this sleep, and must still be queued when the sleep ends at
    // 138.
    od_sleep(138);
    EXPECT_EQ(h.now_ms(), 138);
    od_sleep(0);
    EXPECT_EQ(h.now_ms(), 138);
    key = od_get_key(FALSE);
  });
  EXPECT_EQ(key, 'a');
}

TEST(Door, ExtendedKeysNeverReachGetKey) {
  test::Harness h;
  // Decodes to Up, "x", Delete, Tab and "y". The two extended keys are skipped without returning
  // 0, which would end the reading loop early.
  h.type("\x1b[Ax\x1b[3~\ty");
  std::string got;
  h.run([&] {
    for (char c; (c = od_get_key(FALSE)) != 0;) {
      got.push_back(c);
    }
  });
  EXPECT_EQ(got, "x\ty");
}

// Type-ahead is held up to the size of the buffer; ten thousand bytes typed in bursts that each
// fit all arrive, in order, while the program reads them.
TEST(Door, TenThousandBytesTypedAheadAllArriveInOrder) {
  test::Harness h;
  std::string typed;
  for (int i = 0; i < 10000; ++i) {
    typed.push_back(static_cast<char>('a' + i % 26));
  }
  // The offset serves also as the arrival time in milliseconds, so a burst of kTypeAheadKeys bytes
  // comes that many milliseconds after the one before it.
  for (std::size_t at = 0; at < typed.size(); at += door::kTypeAheadKeys) {
    h.type_at(static_cast<std::int64_t>(at), typed.substr(at, door::kTypeAheadKeys));
  }
  std::string got;
  h.run([&] {
    while (got.size() < typed.size()) {
      // Sleeping lets the next bursts arrive; the inner loop then empties the buffer to make room
      // for more.
      od_sleep(200);
      for (char c; (c = od_get_key(FALSE)) != 0;) {
        got.push_back(c);
      }
    }
  });
  EXPECT_EQ(got, typed);
}

// A flood of input (here 10 MB in one burst, then another) is dropped and written to the door's
// log once; the key typed after it is read at once.
TEST(Door, FloodIsDroppedAndLoggedOncePerSession) {
  test::Harness h;
  od_control.od_logfile_disable = false;
  std::snprintf(od_control.od_logfile_name, sizeof od_control.od_logfile_name, "%s",
                (h.dir() / "door.log").c_str());
  h.type("ab");
  h.type_at(100, std::string(10 << 20, 'x'));
  h.type_at(300, "Q");
  h.type_at(400, std::string(5000, 'y'));
  h.type_at(600, "!");
  std::string got;
  h.run([&] {
    // Nothing is read until every scripted burst has arrived, so "ab" has to survive in the buffer
    // through both floods.
    od_sleep(700);
    for (char c; (c = od_get_key(FALSE)) != 0;) {
      got.push_back(c);
    }
  });
  EXPECT_EQ(got, "abQ!");
  std::ifstream log(h.dir() / "door.log");
  std::string line;
  int floods = 0;
  while (std::getline(log, line)) {
    // Two bursts are dropped but one matching line is expected, since the message is written once
    // per session.
    floods += line.find("Input flood") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(floods, 1);
}

// A caller's name in a log line (the session's opening and end) loses its control bytes: the log is
// read on the sysop's terminal, where an escape or a form feed would act.
TEST(Door, LogLinesCarryNoControlBytes) {
  test::Harness h;
  od_control.od_logfile_disable = false;
  std::snprintf(od_control.od_logfile_name, sizeof od_control.od_logfile_name, "%s",
                (h.dir() / "door.log").c_str());
  // Only the control bytes go: the escape is removed but its "[2J" stays as plain text, and the
  // form feed, bell and 0x7F vanish.
  door::log_line("Session ends for Bad\x1b[2J\x0cName\x07\x7f, errorlevel 0 (normal)");
  std::ifstream log(h.dir() / "door.log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  // The search begins at the colon because the text that log_line puts before it is not under
  // test.
  EXPECT_NE(line.find(": Session ends for Bad[2JName, errorlevel 0 (normal)"), std::string::npos)
      << line;
  EXPECT_EQ(door::printable("J\x81rgen \x1b[0m"), "J\x81rgen [0m") << "CP437 letters are kept";
}

TEST(Door, ClearKeybufferDropsWhatWasTypedAhead) {
  test::Harness h;
  h.type("abc");
  h.type_at(50, "d");
  char after = 0;
  h.run([&] {
    // Runs at time 0, before "d" arrives at 50. What is already queued is dropped, while later
    // keys still get through.
    od_clear_keybuffer();
    after = od_get_key(TRUE);
  });
  EXPECT_EQ(after, 'd');
}

// Matching ignores case, and the result takes the case used in the list: typed "n" against "YN"
// gives "N", and typed "Y" against "yn" gives "y". Unlisted keys such as "x" and "q" are passed
// over.
TEST(Door, GetAnswerWaitsForAListedKeyAndReturnsItAsListed) {
  struct Case {
    const char* choices;
    const char* typed;
    char answer;
  } cases[] = {{"YN", "xqn", 'N'}, {"yn", "Y", 'y'}, {"ESADPNFLHQ?!\x1b", "zz\x1b", '\x1b'}};
  for (const Case& c : cases) {
    test::Harness h;
    h.type(c.typed);
    char answer = 0;
    h.run([&] { answer = od_get_answer(c.choices); });
    EXPECT_EQ(answer, c.answer) << c.choices;
  }
}

TEST(Door, KeysTypedWhenTheScreenShowsAText) {
  test::Harness h;
  // The key depends on the text being shown and not on a time, so the script holds however long
  // the program takes to ask.
  h.type_when("Your bet?", "7");
  char key = 0;
  std::int64_t asked_at = -1;
  h.run([&] {
    od_sleep(2000);
    asked_at = h.now_ms();
    od_printf("Your bet?");
    key = od_get_key(TRUE);
  });
  EXPECT_EQ(key, '7');
  EXPECT_EQ(asked_at, 2000);
}

// At namespace scope because the configuration reader is a lambda without captures. The test
// resets it before use.
int config_reads = 0;
TEST(Door, FirstCallOpensTheSessionAndReadsTheConfigurationOnce) {
  test::Harness h;
  config_reads = 0;
  od_control.od_config_file = [] {
    ++config_reads;
    od_control.od_node = 3;
  };
  h.run([] {
    // This first od_ call opens the session and so runs the configuration reader. The od_init
    // after it finds the session open and must not read again.
    od_set_statusline(8);
    od_init();
    od_printf("node %d", od_control.od_node);
  });
  EXPECT_EQ(config_reads, 1);
  EXPECT_TRUE(h.screen_shows("node 3"));
}

int before_exit_calls = 0;
void count_before_exit() {
  ++before_exit_calls;
  // The 9 is discarded: each case still reports the errorlevel of its own way out.
  od_exit(9, FALSE);  // a second od_exit during exit processing returns at once
  // Output still works during exit processing, and the text reaches the grid even after a hang-up.
  od_printf("saved");
}

// Expected results: od_exit gives its own argument, a plain return -1, a hang-up 1, the time limit
// 3 and inactivity 4.
TEST(Door, EveryWayOutRunsBeforeExitOnceAndGivesItsErrorlevel) {
  struct Case {
    const char* name;
    void (*setup)(test::Harness&);
    void (*body)();
    int errorlevel;
  } cases[] = {
      {"od_exit", [](test::Harness&) {}, [] { od_exit(5, FALSE); }, 5},
      {"return", [](test::Harness&) {}, [] { od_printf("done"); }, -1},
      {"hang-up", [](test::Harness& h) { h.hang_up_at(1000); },
       [] {
         for (;;) {
           od_sleep(100);
         }
       },
       1},
      {"time limit", [](test::Harness&) { od_control.user_timelimit = 2; },
       [] {
         for (;;) {
           od_get_key(TRUE);
         }
       },
       3},
      {"inactivity",
       [](test::Harness& h) {
         od_control.od_inactivity = 60;
         h.type_at(30000, "k");
       },
       [] {
         for (;;) {
           od_get_key(TRUE);
         }
       },
       4},
  };
  for (const Case& c : cases) {
    test::Harness h;
    before_exit_calls = 0;
    od_control.od_before_exit = count_before_exit;
    c.setup(h);
    EXPECT_EQ(h.run(c.body), c.errorlevel) << c.name;
    EXPECT_EQ(before_exit_calls, 1) << c.name;
    EXPECT_TRUE(h.screen_shows("saved")) << c.name;
  }
}

// The end unwinds the body's frames after exit processing: an object on the way is destroyed once
// od_before_exit has run and the terminal has been reset, and nothing after the end runs. The
// program's main gets its errorlevel from the same run_session.
TEST(Door, EveryWayOutUnwindsTheBodyAfterExitProcessing) {
  struct Way {
    const char* name;
    void (*setup)(test::Harness&);
    void (*end)();
    int errorlevel;
    // False for a hang-up, where the closing reset is not expected on the wire.
    bool has_carrier;
  };
  const Way ways[] = {
      {"od_exit", [](test::Harness&) {}, [] { od_exit(6, FALSE); }, 6, true},
      {"return", [](test::Harness&) {}, [] {}, -1, true},
      {"hang-up", [](test::Harness& h) { h.hang_up_at(500); },
       [] {
         for (;;) {
           od_sleep(100);
         }
       },
       1, false},
      {"time limit", [](test::Harness&) { od_control.user_timelimit = 1; },
       [] {
         for (;;) {
           od_get_key(TRUE);
         }
       },
       3, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    test::Harness h;
    before_exit_calls = 0;
    od_control.od_before_exit = [] { ++before_exit_calls; };
    way.setup(h);
    // The value -1 means that the destructor never ran, which differs from running before exit
    // processing, when the count is 0.
    int calls_when_unwound = -1;
    bool reset_when_unwound = false;
    bool ran_past_the_end = false;
    // Lives in the body's stack frame and records, at the moment it is destroyed, how far exit
    // processing has got. Its references are to locals of the test, which outlive the run.
    struct Frame {
      test::Harness& h;
      int& calls;
      bool& reset;
      ~Frame() {
        calls = before_exit_calls;
        const std::string& wire = h.wire();
        // The reset sequence with CR and LF is 6 bytes. The size test comes first because
        // subtracting 6 from a shorter, unsigned size would wrap round.
        reset = wire.size() >= 6 && wire.compare(wire.size() - 6, 6, "\x1b[0m\r\n") == 0;
      }
    };
    const int code = h.run([&] {
      Frame frame{h, calls_when_unwound, reset_when_unwound};
      od_printf("playing");
      way.end();
      // A body that simply returns does reach this line, so the flag is raised only for the ways
      // that must not come back.
      ran_past_the_end = way.errorlevel >= 0;
    });
    EXPECT_EQ(code, way.errorlevel);
    EXPECT_EQ(before_exit_calls, 1);
    EXPECT_FALSE(ran_past_the_end);
    // On a plain return the frame is gone before exit processing starts, so the order checked here
    // applies only to the other ways.
    if (way.errorlevel >= 0) {
      EXPECT_EQ(calls_when_unwound, 1) << "exit processing runs before the frames unwind";
      EXPECT_EQ(reset_when_unwound, way.has_carrier) << "the terminal is reset first";
    }
  }
}

// od_exit before any session exists (the configuration reader, say) unwinds just the same.
TEST(Door, ExitWithoutASessionUnwindsToRunSession) {
  // Makes sure that no earlier test's session is still current when od_exit is called.
  door::set_current_session(nullptr);
  bool ran_past_the_end = false;
  const door::SessionEnd end = door::run_session([&] {
    od_exit(5, FALSE);
    ran_past_the_end = true;
  });
  EXPECT_EQ(end.errorlevel, 5);
  // Tells an end by od_exit from a body that ran to its close.
  EXPECT_FALSE(end.body_returned);
  EXPECT_FALSE(ran_past_the_end);
}

TEST(Door, KeysTypedBeforeAHangUpAreReadBeforeTheSessionEnds) {
  test::Harness h;
  h.type("ab");
  // The line drops at the same instant as the keys arrive. Two reads return "a" and "b"; the third
  // ends the session from inside od_get_key, so nothing more is appended.
  h.hang_up_at(0);  // as input piped in: the bytes, then end of input
  std::string got;
  const int errorlevel = h.run([&] {
    for (;;) {
      got.push_back(od_get_key(TRUE));
    }
  });
  EXPECT_EQ(errorlevel, 1);
  EXPECT_EQ(got, "ab");
}

TEST(Door, InactivityCountsFromTheLastKey) {
  test::Harness h;
  od_control.od_inactivity = 60;
  h.type_at(30000, "k");
  std::int64_t ended_at = 0;
  h.run([] {
    for (;;) {
      od_get_key(TRUE);
    }
  });
  ended_at = h.now_ms();
  // The key at 30000 restarts the 60 second count, giving 30000 + 60000. Counting from the start
  // would have ended the session at 60000.
  EXPECT_EQ(ended_at, 90000);
}

TEST(Door, HarnessSessionCanRunAgainAndStartAfresh) {
  test::Harness h("First Caller");
  EXPECT_EQ(h.run([] { od_exit(2, FALSE); }), 2);
  // The same harness runs a second body after an od_exit, and the caller's name is still set.
  EXPECT_EQ(h.run([] { od_printf("%s", od_control.user_name); }), -1);
  EXPECT_TRUE(h.screen_shows("First Caller"));
  h.new_session("Second Caller");
  EXPECT_FALSE(h.screen_shows("First Caller"));
  EXPECT_STREQ(od_control.user_name, "Second Caller");
  EXPECT_EQ(h.run([] { od_printf("x"); }), -1);
}

TEST(Door, WireCarriesCp437BytesOfWhatWasDrawn) {
  test::Harness h;
  h.run([] {
    od_set_attrib(0x1E);
    od_draw_box(1, 1, 3, 3);
  });
  // Attribute 0x1E is bright yellow on blue: 1 for bright, 33 for yellow, 44 for blue. A box three
  // columns wide has a single line character between its top corners.
  EXPECT_NE(h.wire().find("\x1b[1;33;44m\xDA\xC4\xBF"), std::string::npos)
      << testing::PrintToString(h.wire());
  h.clear_wire();
  EXPECT_EQ(h.wire(), "");
}

// Points to the running test's own harness, so it is valid only during that test, and each test
// that uses it sets it first.
test::Harness* stuck_harness = nullptr;
TEST(Door, StuckSessionFailsTheTestInsteadOfHanging) {
  test::Harness h;
  stuck_harness = &h;
  h.set_idle_limit_ms(60000);
  // The macro passes only if the statement produces exactly one non-fatal failure containing this
  // text. No key is scripted, so the wait can end only through the idle limit.
  EXPECT_NONFATAL_FAILURE(stuck_harness->run([] { od_get_key(TRUE); }), "still waiting for input");
  EXPECT_LE(h.now_ms(), 60000);
}

TEST(Door, BusyLoopFailsTheTestInsteadOfHanging) {
  test::Harness h;
  stuck_harness = &h;
  EXPECT_NONFATAL_FAILURE(stuck_harness->run([] {
    for (;;) {
      // Polling never blocks, so this loop must be caught by a different check from the blocked
      // wait, with its own message.
      od_get_key(FALSE);
    }
  }),
                          "without sleeping");
}

TEST(Door, SendFileShowsTheAnsiFileToAnAnsiCallerElseThePlainOne) {
  test::Harness h;
  {
    // Binary mode keeps the lone LF and the 0x1A byte as written. Display stops at 0x1A, so the
    // text after it must not appear.
    std::FILE* f = std::fopen("bulletin.ans", "wb");
    std::fputs(
        "\x1b[1;31mRED\x1b[0m\nnext\x1a"
        "SAUCE00",
        f);
    std::fclose(f);
    f = std::fopen("bulletin.asc", "wb");
    std::fputs("plain\r\n", f);
    std::fclose(f);
  }
  bool shown = false;
  h.run([&] { shown = od_send_file("bulletin"); });
  EXPECT_TRUE(shown);
  EXPECT_EQ(h.row_text(1), "RED");
  // Bright (8) plus red (4) on black gives 0x0C.
  EXPECT_EQ(h.attr_at(1, 1), 0x0C);
  EXPECT_EQ(h.row_text(2), "next");  // a lone LF in the file starts a new line
  EXPECT_FALSE(h.screen_shows("SAUCE"));

  h.new_session();
  od_control.user_ansi = false;
  h.run([&] { shown = od_send_file("bulletin"); });
  EXPECT_TRUE(shown);
  EXPECT_EQ(h.row_text(1), "plain");

  h.new_session();
  // The flag is still true from the previous run, so false must come from this call.
  h.run([&] { shown = od_send_file("missing"); });
  EXPECT_FALSE(shown);
}

}  // namespace
