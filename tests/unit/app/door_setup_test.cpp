// tt_dos setup: the files of a door directory from the shared files, with its empty bulletins and
// log rules, named as they are written; install-xtrn.ini pointed at the installed programs; the
// hint that runs the door as the BBS user; and a refusal that changes nothing when any file is
// there.
#include "door_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/records.h"

namespace {

namespace fs = std::filesystem;
using game::HorseData;

// Binary mode keeps CR LF as it is, so comparisons are byte for byte. A file that cannot be opened
// reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next step. An existing file is replaced.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A temporary directory with a shared directory of small stand-ins for the installed files.
class SetupDirs {
 public:
  SetupDirs() {
    std::string pattern = (fs::temp_directory_path() / "trott-setup-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in pattern, which is why it needs a writable
    // string. Each SetupDirs gets its own directory, so one test can hold two.
    root_ = mkdtemp(pattern.data());
    fs::create_directories(shared());
    write_text(shared() / "door.cfg", "LogFileName trott.log\n");
    write_text(shared() / "online.hlp", "~FIRST HELP\r\nWelcome!\r\n");
    // Both commands start with "./", the part setup has to replace with the program directory. The
    // "%f" and the door.cfg argument must come through unchanged.
    write_text(shared() / "install-xtrn.ini",
               "[prog:TROTT]\ncmd = env BBS=%f ./tt_dos door.cfg\n[event:TROTTBUL]\n"
               "cmd = ./make_bulletin\n");
    // The blank line, the trailing spaces and the carriage return are there on purpose: the list
    // must still give exactly three horses.
    write_text(shared() / "horse_names.txt", "Dancer\n\nPrancer  \r\nVixen\n");
  }
  // The door directories the tests make lie under root_ too, so this one call removes them as
  // well.
  ~SetupDirs() { fs::remove_all(root_); }
  fs::path shared() const { return root_ / "share"; }
  fs::path root() const { return root_; }
  app::SetupSources sources() const { return {shared(), "/opt/trott/bin"}; }

 private:
  fs::path root_;
};

// Runs setup with its reports caught; returns the exit code.
int setup(const SetupDirs& dirs, const fs::path& dir, std::string* out, std::string* err) {
  char* out_text = nullptr;
  char* err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* out_file = open_memstream(&out_text, &out_size);
  std::FILE* err_file = open_memstream(&err_text, &err_size);
  const int code = app::run_setup(dir, dirs.sources(), out_file, err_file);
  // Both streams must be closed before their buffers are read, because closing is what completes
  // the text and its size.
  std::fclose(out_file);
  std::fclose(err_file);
  *out = std::string(out_text, out_size);
  *err = std::string(err_text, err_size);
  std::free(out_text);
  std::free(err_text);
  return code;
}

}  // namespace

TEST(DoorSetup, MakesTheDirectoryAndNamesEachFile) {
  SetupDirs dirs;
  const fs::path door = dirs.root() / "bbs" / "xtrn" / "trott";  // two levels missing
  std::string out, err;
  ASSERT_EQ(setup(dirs, door, &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  for (const char* name : {"door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat",
                           "highscor.asc", "highscor.ans", "trottarine.logrotate"}) {
    EXPECT_NE(out.find("Wrote " + (door / name).string() + "\n"), std::string::npos) << out;
  }
  // The bulletins are there, empty, for a BBS that shows them at logon before anyone has played.
  EXPECT_EQ(read_text(door / "highscor.asc"), "");
  EXPECT_EQ(read_text(door / "highscor.ans"), "");
  // The log rules name this directory's log, as its door.cfg names it.
  EXPECT_NE(read_text(door / "trottarine.logrotate").find((door / "trott.log").string() + " {\n"),
            std::string::npos);
  // The hint runs the door as the BBS user, by the path this setup was run from.
  EXPECT_NE(out.find("cd " + door.string() +
                     " && runuser -u <bbs user> -- /opt/trott/bin/tt_dos "
                     "local"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("chown -R <bbs user>: " + door.string()), std::string::npos) << out;
  EXPECT_NE(out.find("cp " + (door / "trottarine.logrotate").string() +
                     " /etc/logrotate.d/trottarine-trott"),
            std::string::npos)
      << out;
  EXPECT_EQ(read_text(door / "door.cfg"), read_text(dirs.shared() / "door.cfg"));
  EXPECT_EQ(read_text(door / "online.hlp"), read_text(dirs.shared() / "online.hlp"));
  EXPECT_EQ(read_text(door / "install-xtrn.ini"),
            "[prog:TROTT]\ncmd = env BBS=%f /opt/trott/bin/tt_dos door.cfg\n[event:TROTTBUL]\n"
            "cmd = /opt/trott/bin/make_bulletin\n");
  const std::string stable = read_text(door / "horse.dat");
  ASSERT_EQ(stable.size(), 3 * sizeof(HorseData));
  HorseData horse;
  std::memcpy(&horse, stable.data() + sizeof(HorseData), sizeof horse);
  EXPECT_STREQ(horse.Name, "Prancer");
  EXPECT_LE(horse.Factor_Dry, 100);
  EXPECT_EQ(horse.HorseHistory[0].RaceTime, 0) << "a new horse has no history";
}

// Any one of the four files already there: setup names it, exits 1 and writes nothing at all.
TEST(DoorSetup, RefusesWithoutChangingAnything) {
  for (const char* present : {"door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat",
                              "highscor.ans", "trottarine.logrotate"}) {
    SetupDirs dirs;
    const fs::path door = dirs.root() / "door";
    fs::create_directories(door);
    write_text(door / present, "the sysop's own\n");
    std::string out, err;
    EXPECT_EQ(setup(dirs, door, &out, &err), 1) << present;
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find((door / present).string() + " already exists"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was changed"), std::string::npos);
    EXPECT_EQ(read_text(door / present), "the sysop's own\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(door), fs::directory_iterator()), 1) << present;
  }
}

TEST(DoorSetup, ASecondRunRefusesAndKeepsTheStable) {
  SetupDirs dirs;
  const fs::path door = dirs.root() / "door";
  std::string out, err;
  ASSERT_EQ(setup(dirs, door, &out, &err), 0);
  const std::string stable = read_text(door / "horse.dat");
  EXPECT_EQ(setup(dirs, door, &out, &err), 1);
  // The comparison covers the whole file, so the horses' factors must be unchanged as well as
  // their names.
  EXPECT_EQ(read_text(door / "horse.dat"), stable);
}

TEST(DoorSetup, MissingSharedFilesOrAFileInTheWayChangeNothing) {
  SetupDirs dirs;
  fs::remove(dirs.shared() / "horse_names.txt");
  std::string out, err;
  EXPECT_EQ(setup(dirs, dirs.root() / "new", &out, &err), 1);
  EXPECT_NE(err.find("horse_names.txt"), std::string::npos) << err;
  // The shared files have to be found missing before anything is made, so not even an empty door
  // directory may be left behind.
  EXPECT_FALSE(fs::exists(dirs.root() / "new"));

  // A second set of directories is needed because the first now lacks its horse names and would be
  // refused for that reason instead.
  SetupDirs other;
  write_text(other.root() / "plain", "a file, not a directory\n");
  EXPECT_EQ(setup(other, other.root() / "plain", &out, &err), 1);
  EXPECT_NE(err.find("is not a directory"), std::string::npos) << err;
}
