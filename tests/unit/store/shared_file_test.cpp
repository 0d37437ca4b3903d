// Exclusive file access between processes, the mode strings, the whole-file replacement and the
// file error report. A second process (fork) holds files with the same kind of lock; the waiting
// side runs on the harness's virtual clock, so twenty seconds of retries take a few milliseconds.
#include "store/shared_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "common/timing.h"
#include "data_files.h"
#include "door.h"
#include "support/harness.h"

using namespace game;

namespace {

using test::write_file;

std::string read_file(const char* name) {
  return test::file_bytes(name);
}

// Starts from the beginning wherever the stream stands, and leaves it open at its end; closing
// stays with the caller, who still holds the lock through it.
std::string read_stream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[256];
  // Each chunk is appended by its count, so zero bytes in the data survive. The last chunk may be
  // short, and the next read then returns 0 and ends the loop; an empty file gives an empty
  // string.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    text.append(buffer, n);
  }
  return text;
}

}  // namespace

TEST(SharedFile, BadModesFailWithoutTouchingTheFileSystem) {
  test::Harness h;
  // Each mode is wrong at a different place: nothing at all, an unknown first letter, a bad second
  // character, or a bad third one. The existence check inside the loop ties a stray file to the
  // mode that made it.
  for (const char* mode : {"", "x", "wq", "a+q", "rbx", "+r"}) {
    int handle = -1;
    EXPECT_EQ(ExclusiveFileOpen("made.dat", mode, &handle), nullptr) << mode;
    EXPECT_FALSE(std::filesystem::exists("made.dat")) << mode;
  }
  EXPECT_EQ(ExclusiveFileOpen("made.dat", nullptr, nullptr), nullptr);
}

TEST(SharedFile, ModesReadWriteAndAppend) {
  test::Harness h;
  struct Case {
    const char* mode;
    const char* before;  // nullptr: the file is missing
    const char* written;
    const char* after;  // nullptr: the open fails
  };
  // Each row is one open, write and close. With "abcdef" before and "XY" written, "rb+" overwrites
  // the first two bytes and gives "XYcdef", while "wb" empties the file first and gives "XY". The
  // "wt" row writes nothing, so its empty result comes from the open alone.
  const Case cases[] = {
      {"rb", nullptr, "", nullptr},
      {"rb+", "abcdef", "XY", "XYcdef"},
      {"r+b", "abcdef", "XY", "XYcdef"},
      {"r+bjunk", "abcdef", "XY", "XYcdef"},  // past the third character nothing is looked at
      {"wb", "abcdef", "XY", "XY"},
      {"wb", nullptr, "XY", "XY"},
      {"wt", "abcdef", "", ""},
      {"ab", "abc", "XY", "abcXY"},
      {"ab", nullptr, "XY", "XY"},
  };
  for (const Case& c : cases) {
    // Clears what the row before left behind; otherwise a row whose file should be missing would
    // find one.
    std::filesystem::remove("case.dat");
    if (c.before != nullptr) {
      write_file("case.dat", c.before);
    }
    int handle = -1;
    std::FILE* stream = ExclusiveFileOpen("case.dat", c.mode, &handle);
    if (c.after == nullptr) {
      EXPECT_EQ(stream, nullptr) << c.mode;
      continue;
    }
    ASSERT_NE(stream, nullptr) << c.mode;
    EXPECT_EQ(handle, fileno(stream));
    std::fputs(c.written, stream);
    // The text may still sit in the stream's buffer, so the file is compared only after the close.
    ExclusiveFileClose(stream, handle);
    EXPECT_EQ(read_file("case.dat"), c.after) << c.mode;
  }
}

TEST(SharedFile, MissingFileFailsAtOnce) {
  test::Harness h;
  // The virtual clock must read the same afterwards: retries are for a held file, and none may be
  // spent on one that does not exist.
  const auto start = h.calendar_time();
  int handle = -1;
  EXPECT_EQ(ExclusiveFileOpen("missing.dat", "rb", &handle), nullptr);
  EXPECT_EQ(h.calendar_time(), start);
}

TEST(SharedFile, GivesUpAfterTwentySecondsHeld) {
  test::Harness h;
  write_file("held.dat", "old");
  test::Holder holder("held.dat", test::Release::Never);
  for (const char* mode : {"rb", "wb", "ab"}) {
    // The holder keeps its lock through all three modes, so each wait is timed from its own start.
    // The bounds allow one second either side of twenty.
    const auto start_ms = h.now_ms();
    int handle = -1;
    std::FILE* stream = nullptr;
    h.run([&] { stream = ExclusiveFileOpen("held.dat", mode, &handle); });
    EXPECT_EQ(stream, nullptr) << mode;
    const auto waited_ms = h.now_ms() - start_ms;
    EXPECT_GE(waited_ms, 19000) << mode;
    EXPECT_LE(waited_ms, 21000) << mode;
  }
  EXPECT_EQ(read_file("held.dat"), "old") << "a waiting \"wb\" must not empty the file";
}

TEST(SharedFile, WaitsForTheHolderToLetGo) {
  test::Harness h;
  write_file("busy.dat", "contents");
  h.set_real_sleeps(true);  // the retries give the holder real time to let go: a few milliseconds
  test::Holder holder("busy.dat", test::Release::WhenOpened);
  const auto start_ms = h.now_ms();
  int handle = -1;
  std::FILE* stream = nullptr;
  h.run([&] { stream = ExclusiveFileOpen("busy.dat", "rb", &handle); });
  ASSERT_NE(stream, nullptr);
  EXPECT_GT(h.now_ms(), start_ms) << "the first attempt should have found the file held";
  EXPECT_LT(h.now_ms() - start_ms, 20000);
  EXPECT_EQ(read_stream(stream), "contents");
  ExclusiveFileClose(stream, handle);
}

TEST(SharedFile, OpensTheNewFileWhenTheHeldOneWasReplaced) {
  test::Harness h;
  write_file("swap.dat", "old contents");
  h.set_real_sleeps(true);
  // The file is swapped while the opener is waiting on the old one. An opener that settled for a
  // lock on the file it first opened would read "old contents", so the text shows which file it
  // ended up with.
  test::Holder holder("swap.dat", test::Release::ReplaceWhenOpened);
  int handle = -1;
  std::FILE* stream = nullptr;
  h.run([&] { stream = ExclusiveFileOpen("swap.dat", "rb", &handle); });
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(read_stream(stream), "new contents");
  ExclusiveFileClose(stream, handle);
}

TEST(SharedFile, ExcludesOtherOpenersUntilClosed) {
  test::Harness h;
  write_file("one.dat", "1");
  int first_handle = -1;
  int second_handle = -1;
  std::FILE* first = nullptr;
  // Both opens are made by this one process, so the lock has to belong to the open file and not to
  // the process; a lock owned by the process would let the second open straight in.
  h.run([&] { first = ExclusiveFileOpen("one.dat", "rb", &first_handle); });
  ASSERT_NE(first, nullptr);
  // A second open of the same file (another open file description, as another node has) must wait.
  const auto start_ms = h.now_ms();
  std::FILE* second = nullptr;
  h.run([&] { second = ExclusiveFileOpen("one.dat", "rb", &second_handle); });
  EXPECT_EQ(second, nullptr);
  EXPECT_GE(h.now_ms() - start_ms, 19000);
  ExclusiveFileClose(first, first_handle);
  h.run([&] { second = ExclusiveFileOpen("one.dat", "rb", &second_handle); });
  EXPECT_NE(second, nullptr);
  ExclusiveFileClose(second, second_handle);
}

// Whatever way an operation leaves its HeldFile (the end of its scope, a move, an assignment over
// it, a session that ends and unwinds), the lock goes with it: the next open gets the file at once.
TEST(SharedFile, HeldFileLetsGoOnEveryWayOut) {
  test::Harness h;
  write_file("held.dat", "contents");
  // The probe's HeldFile is a temporary that is gone at the end of its statement, so probing
  // leaves no lock behind. The 1000 ms limit tells an immediate open from one that had to wait for
  // a holder.
  const auto opens_at_once = [&h] {
    const auto start_ms = h.now_ms();
    bool opened = false;
    h.run([&] { opened = static_cast<bool>(HeldFile::open("held.dat", "rb")); });
    return opened && h.now_ms() - start_ms < 1000;
  };
  h.run([] { HeldFile file = HeldFile::open("held.dat", "rb+"); });
  EXPECT_TRUE(opens_at_once()) << "end of scope";

  HeldFile first;
  h.run([&] { first = HeldFile::open("held.dat", "rb"); });
  ASSERT_TRUE(first);
  // The move hands the lock over without a gap: the source turns false, and a further open must
  // still wait out its full time and fail.
  HeldFile second = std::move(first);
  EXPECT_FALSE(first);
  const auto start_ms = h.now_ms();
  h.run([] { EXPECT_FALSE(HeldFile::open("held.dat", "rb")) << "the moved-to file still holds"; });
  EXPECT_GE(h.now_ms() - start_ms, 19000);
  // Assigning over the file must release held.dat. The new file can be one that does not exist
  // yet, because "ab" creates it, and holding it does not disturb the probe of held.dat.
  h.run([&] { second = HeldFile::open("other.dat", "ab"); });
  EXPECT_TRUE(opens_at_once()) << "assigned over";

  EXPECT_EQ(h.run([] {
    HeldFile file = HeldFile::open("held.dat", "rb");
    // The session ends here with the file still open, so only the unwinding of this scope can
    // release it. The 7 comes back as the result of the run.
    od_exit(7, FALSE);
  }),
            7);
  EXPECT_TRUE(opens_at_once()) << "session ended while the file was held";
}

TEST(SharedFile, HeldFileMovesWholeRecordsOnly) {
  test::Harness h;
  write_file("data.dat", "abcdef");
  h.run([] {
    HeldFile file = HeldFile::open("data.dat", "rb+");
    ASSERT_TRUE(file);
    // The third byte stays zero because at most two are read at a time, which keeps the buffer a
    // valid string for the comparisons.
    char two[3] = "";
    EXPECT_TRUE(file.read_at(4, two, 2));
    EXPECT_STREQ(two, "ef");
    EXPECT_FALSE(file.read_at(5, two, 2)) << "one byte short of the request";
    EXPECT_FALSE(file.read_at(-1, two, 1));
    // From "abcdef" this gives "aXYdef", and the append makes it "aXYdefgh". Those 8 bytes hold
    // two whole records of 3; the 2 bytes left over are not counted.
    EXPECT_TRUE(file.write_at(1, "XY", 2));
    EXPECT_TRUE(file.append("gh", 2));
    EXPECT_EQ(file.size(), 8);
    EXPECT_EQ(file.whole_records<char[3]>(), 2);
    // Reads that go on where the last one stopped see what was written in between.
    EXPECT_TRUE(file.read_at(0, two, 2));
    // Turns "aXYdefgh" into "aXZzefgh". The read before it stopped at offset 2, exactly where this
    // writes, so a stale read buffer would return "Yd" in place of "Zz".
    EXPECT_TRUE(file.write_at(2, "Zz", 2));
    EXPECT_TRUE(file.read_at(2, two, 2));
    EXPECT_STREQ(two, "Zz");
    EXPECT_TRUE(file.read_at(4, two, 2));
    EXPECT_STREQ(two, "ef");
    // Cuts "aXZzefgh" to "aXZze". Offsets 3 and 4 can still be read, but offset 5, which held "f"
    // until now, must be gone even if an earlier read had buffered it.
    EXPECT_TRUE(file.truncate(5));
    EXPECT_EQ(file.size(), 5);
    EXPECT_TRUE(file.read_at(3, two, 2));
    EXPECT_FALSE(file.read_at(5, two, 1)) << "nothing past the new end, buffered or not";
  });
  EXPECT_EQ(read_file("data.dat"), "aXZze");
}

TEST(SharedFile, HeldFileIsReplacedWholeWhileHeld) {
  test::Harness h;
  write_file("list.dat", "old list");
  write_file("list.new", "built elsewhere");
  h.run([] {
    // Opened for reading only, yet both replacements go through it, one after the other on the
    // same held file.
    HeldFile file = HeldFile::open("list.dat", "rb");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.replace("new", 3));
    EXPECT_EQ(read_file("list.dat"), "new");
    EXPECT_FALSE(std::filesystem::exists("list.dat.tmp"));
    // The prepared file takes the place of list.dat and is used up, so list.new is gone
    // afterwards. A missing source returns false and leaves the contents as they were.
    EXPECT_TRUE(file.replace_with("list.new"));
    EXPECT_FALSE(file.replace_with("no_such.new"));
  });
  EXPECT_EQ(read_file("list.dat"), "built elsewhere");
  EXPECT_FALSE(std::filesystem::exists("list.new"));
  remove_data_file("list.dat");
  EXPECT_FALSE(std::filesystem::exists("list.dat"));
}

TEST(SharedFile, CreateNewNeverReplacesAnExistingFile) {
  test::Harness h;
  HeldFile created = HeldFile::create_new("fresh.dat");
  ASSERT_TRUE(created);
  EXPECT_TRUE(created.append("mine", 4));
  // Closed first, so that the refusal below comes from the file's existence and not from a lock
  // still held on it.
  created.close();
  EXPECT_FALSE(HeldFile::create_new("fresh.dat"));
  EXPECT_EQ(read_file("fresh.dat"), "mine");
}

TEST(SharedFile, ReplaceWholeFileLeavesNoScratchBehind) {
  test::Harness h;
  // The old text is longer than the new one, so a write over it that did not shorten the file
  // would leave a visible tail.
  write_file("whole.dat", "a much longer old text");
  EXPECT_EQ(replace_whole_file("whole.dat", "new", 3), SaveResult::Saved);
  EXPECT_EQ(read_file("whole.dat"), "new");
  EXPECT_FALSE(std::filesystem::exists("whole.dat.tmp"));
  EXPECT_EQ(replace_whole_file("no_such_dir/whole.dat", "new", 3), SaveResult::OpenFailed);
}

TEST(SharedFile, FileErrorReportsWaitsAndEndsWithItsCode) {
  struct Case {
    int code;
    const char* line;
  };
  const Case cases[] = {
      {1, "Function SaveDayDat was unable to save the file"},
      {2, "Function SaveDayDat was unable to append the file"},
      {3, "Function SaveDayDat was unable to write to the file"},
      {4, "Function SaveDayDat was unable to read from the file"},
      {5, "Function SaveDayDat was unable to open the file"},
      {6, "Seek error in Function SaveDayDat with file"},
  };
  for (const Case& c : cases) {
    // A new harness for each code gives a clean screen and clock, so a line left by an earlier
    // code cannot satisfy this one.
    test::Harness h;
    const auto start_s = h.calendar_time();
    EXPECT_EQ(h.run([&] { FileError(c.code, "temp/1.dat", "SaveDayDat"); }), c.code);
    EXPECT_TRUE(h.screen_shows(c.line)) << h.screen_dump();
    EXPECT_TRUE(h.screen_shows("temp/1.dat")) << h.screen_dump();
    EXPECT_GE(h.calendar_time() - start_s, 4);
    EXPECT_LE(h.calendar_time() - start_s, 6);
  }
}

TEST(SharedFile, FileErrorWaitEndsOnAKey) {
  test::Harness h;
  // The key arrives after one second, well inside the wait of about five, and cuts it short; the
  // exit code is still that of the error.
  h.type_at(1000, "x");
  const auto start_ms = h.now_ms();
  EXPECT_EQ(h.run([] { FileError(3, "player.dat", "SavePlayerRecord"); }), 3);
  EXPECT_LT(h.now_ms() - start_ms, 2000);
}

TEST(Timing, TimedWaitEndsOnAKeyOnlyWhenAsked) {
  {
    test::Harness h;
    h.type_at(1000, "k");
    const auto start_ms = h.now_ms();
    h.run([] { TimedWait(5.0, TRUE); });
    EXPECT_LT(h.now_ms() - start_ms, 2000);
    // Starts at 1 so that the 0 must come from the call, which returns at once when no key is
    // waiting. The second block starts at 0 for the same reason, since it expects 'k'.
    char left = 1;
    h.run([&] { left = od_get_key(FALSE); });
    EXPECT_EQ(left, 0) << "the key that ended the wait is consumed";
  }
  {
    test::Harness h;
    h.type_at(1000, "k");
    const auto start_s = h.calendar_time();
    h.run([] { TimedWait(5.0, FALSE); });
    EXPECT_GE(h.calendar_time() - start_s, 5);
    char left = 0;
    h.run([&] { left = od_get_key(FALSE); });
    EXPECT_EQ(left, 'k') << "the key stays waiting";
  }
}
