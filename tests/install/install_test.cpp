// The door as a sysop gets it: `make install DESTDIR=...` with the prefix then moved elsewhere,
// `make dist` unpacked, and `make deb` checked by lintian and unpacked. Each time tt_dos setup
// makes a door directory from the installed files alone and a first caller plays through the whole
// session frame in a pseudo-terminal. The installed programs carry no path back into the source or
// build trees, so nothing there can stand in for a missing installed file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

#if !defined(TROTT_SOURCE_DIR) || !defined(TROTT_BINARY_DIR) || !defined(TROTT_RELEASE_TREE) || \
    !defined(TROTT_VERSION)
#error "the source, build and release trees and the version come from CMake"
#endif

namespace {

namespace fs = std::filesystem;

// Result of one shell command: code is the exit status from 0 to 255, or -1 when the command could
// not be started or did not end by exiting.
struct Ran {
  int code;
  std::string output;  // standard output and standard error together
};

// Runs a shell command line and catches what it prints.
Ran run(const std::string& command) {
  // Starting at -1 keeps a failed popen apart from every real exit status, so a comparison with 0
  // or 1 fails as it should.
  Ran result{-1, ""};
  // popen hands the line to the shell, so callers may use quotes, variable assignments and
  // redirections of their own.
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  // Reads until end of file before pclose; closing earlier could kill a command that is still
  // writing. The length n goes to append because the buffer has no terminating zero and the output
  // may hold zero bytes.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, n);
  }
  // pclose returns a wait status, not the exit code: on Linux a command ending with 1 gives 256
  // here, and WEXITSTATUS turns that back into 1. Death by a signal, or a failing pclose, gives
  // -1.
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Single quotes stop the shell from splitting a path at spaces or expanding a dollar sign in it.
// The path itself must hold no single quote, which would end the quoting early.
std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// One of the Makefile's sysop targets, as a sysop types it, on the release tree CMake built.
Ran make(const std::string& target, const std::string& settings) {
  // When the tests are themselves started from make, the outer make exports its flags and level;
  // unsetting them lets this make run as if typed at a prompt. The settings go in as they are, so
  // the caller quotes any path inside them.
  return run("env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C " + quoted(TROTT_SOURCE_DIR) +
             " " + target + " JOBS=8 RELEASE=" + quoted(TROTT_RELEASE_TREE) + " " + settings);
}

// Returns the bytes unchanged, with no line-end translation. A file that cannot be opened gives an
// empty string, not an error, so callers that search for absent text must first know that the file
// exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Scratch directory that lasts as long as the object. The destructor also runs when a failed
// ASSERT returns from the test, so nothing is left behind then either. Pass it by reference: a
// copy would remove the directory when it goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "trott-install-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why the pattern is a modifiable
    // string and not a literal.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A stripped program with no path back to where it was built, linked to nothing of C++'s.
void expect_release_program(const fs::path& program) {
  SCOPED_TRACE(program.string());
  // A failed ASSERT leaves only this helper, so the caller still goes on to its other programs.
  ASSERT_TRUE(fs::is_regular_file(program));
  const Ran sections = run("readelf -S --wide " + quoted(program));
  // The next checks look for names that must be absent, and empty output would satisfy them, so
  // readelf has to have succeeded first.
  ASSERT_EQ(sections.code, 0) << sections.output;
  // Stripping removes .symtab but leaves .dynsym, which the dynamic linker needs; the search text
  // does not match the latter.
  EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << "not stripped";
  EXPECT_EQ(sections.output.find(".debug_"), std::string::npos) << "carries debug info";
  // The dynamic section lists the shared libraries the program asks for at load time; a library
  // linked in statically does not appear there.
  const Ran needed = run("readelf -d " + quoted(program));
  EXPECT_EQ(needed.output.find("libstdc++"), std::string::npos) << needed.output;
  EXPECT_EQ(needed.output.find("libgcc_s"), std::string::npos) << needed.output;
  const std::string bytes = read_file(program);
  EXPECT_EQ(bytes.find(TROTT_SOURCE_DIR), std::string::npos) << "names the source tree";
  EXPECT_EQ(bytes.find(TROTT_BINARY_DIR), std::string::npos) << "names the build tree";
}

// --version, --help and a refused second setup: what a sysop types first.
void expect_sysop_commands(const fs::path& tt_dos) {
  const Ran version = run(quoted(tt_dos) + " --version");
  EXPECT_EQ(version.code, 0);
  // The whole output is compared, standard error included, so a stray warning fails this as surely
  // as a wrong version.
  EXPECT_EQ(version.output, std::string("tt_dos (Trottarine) ") + TROTT_VERSION + "\n");
  const Ran help = run(quoted(tt_dos) + " --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("tt_dos setup DIR"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("Unable to access configuration file"), std::string::npos);
}

// tt_dos setup into a new directory: the four files named, install-xtrn.ini pointed at the
// installed programs; a second run refuses and changes nothing.
void expect_setup(const fs::path& tt_dos, const fs::path& door) {
  const Ran first = run(quoted(tt_dos) + " setup " + quoted(door));
  ASSERT_EQ(first.code, 0) << first.output;
  for (const char* name : {"door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat"}) {
    EXPECT_NE(first.output.find("Wrote " + (door / name).string()), std::string::npos)
        << first.output;
  }
  const std::string ini = read_file(door / "install-xtrn.ini");
  // The %f must reach the file literally, while the program path must be the one of the tt_dos
  // that ran setup, wherever it has been moved to.
  EXPECT_NE(ini.find("cmd = env BBS=%f " + (tt_dos.parent_path() / "tt_dos").string()),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("cmd = " + (tt_dos.parent_path() / "make_bulletin").string()),
            std::string::npos);
  // Taken between the two runs, so the last comparison shows that the refused setup did not write
  // the file anew.
  const std::string stable = read_file(door / "horse.dat");
  const Ran again = run(quoted(tt_dos) + " setup " + quoted(door));
  EXPECT_EQ(again.code, 1) << again.output;
  EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;
  EXPECT_EQ(read_file(door / "horse.dat"), stable);
}

// Returns the topmost screen row holding text, counted from 1, or -1 if there is none. The
// emulator counts from 0, so text found in row(1) gives 2. Text that wraps across two rows is not
// found.
int row_with(const pty_test::PtyTerminal& game, const std::string& text) {
  for (int r = 1; r <= pty_test::kRows; ++r) {
    if (game.screen().row(r - 1).find(text) != std::string::npos) {
      return r;
    }
  }
  return -1;
}

// A first caller in local mode, from the name prompt to the closing bulletin, in door.
void expect_first_visit_plays(const fs::path& tt_dos, const fs::path& door) {
  SCOPED_TRACE(door.string());
  {
    pty_test::PtyTerminal game(door, {tt_dos.string(), "local"});
    // Each wait names text of the screen that the next key answers, so a slow start delays the
    // script instead of putting the keys out of step. The script fits only a directory where this
    // caller has not played before.
    ASSERT_TRUE(game.wait_for("Enter the user's name:"));
    game.type("Installed Player\r");
    const std::string home_page =
        std::string("Trottarine ") + TROTT_VERSION + ", a horse-racing door";
    ASSERT_TRUE(game.wait_for(home_page));
    EXPECT_EQ(row_with(game, "Trottarine Horse Racing"), 2);
    EXPECT_EQ(row_with(game, home_page), 6);
    game.type(" ");
    ASSERT_TRUE(game.wait_for("A new week has begun at the track!"));
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Welcome to the track!"));
    game.type(" ");
    // No text is awaited between the space and this key, so it may sit in the terminal's input
    // until the door reads it.
    game.type("q");
    ASSERT_TRUE(game.wait_for("to Quit for now (Y/N)?"));
    game.type("y");
    // The script places no bet, so the caller leaves with exactly this sum.
    ASSERT_TRUE(game.wait_for("Your Net Worth: $1,000.00"));
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Installed Player"));
    game.type(" ");
    EXPECT_EQ(game.wait_exit(), 0);
  }
  // Checked after the door has exited and the terminal object is gone. The exact size relies on a
  // directory without earlier players, so every call needs a fresh one.
  EXPECT_EQ(fs::file_size(door / "player.dat"), 114u);
  EXPECT_TRUE(fs::exists(door / "highscor.ans"));
}

}  // namespace

TEST(Install, MakeInstallWithAMovedPrefix) {
  TempDir tmp;
  const fs::path stage = tmp.path() / "stage";
  // DESTDIR is put in front of PREFIX: with the stage at /tmp/t/stage, the programs land in
  // /tmp/t/stage/usr/local/bin.
  const Ran installed = make("install", "PREFIX=/usr/local DESTDIR=" + quoted(stage));
  ASSERT_EQ(installed.code, 0) << installed.output;
  const fs::path prefix = stage / "usr" / "local";
  for (const char* file :
       {"bin/tt_dos", "bin/make_bulletin", "bin/tt_league", "share/trottarine/online.hlp",
        "share/trottarine/door.cfg", "share/trottarine/install-xtrn.ini",
        "share/trottarine/horse_names.txt", "share/man/man6/tt_dos.6.gz",
        "share/man/man1/make_bulletin.1.gz", "share/doc/trottarine/sysop.md",
        "share/doc/trottarine/README.md", "share/doc/trottarine/trottarine.logrotate",
        "share/man/man1/tt_league.1.gz", "share/doc/trottarine/league.md",
        "share/doc/trottarine/league.cfg"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  for (const char* page : {"man6/tt_dos.6.gz", "man1/make_bulletin.1.gz", "man1/tt_league.1.gz"}) {
    const Ran check = run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " +
                          quoted(prefix / "share" / "man" / page) + " >/dev/null");
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.output, "") << page;
  }
  // The prefix moves: nothing may depend on where make install put it.
  const fs::path moved = tmp.path() / "elsewhere" / "trottarine";
  // rename does not create the parent of its target. Both paths lie in the same scratch directory,
  // so the move stays within one file system, which rename requires.
  fs::create_directories(moved.parent_path());
  fs::rename(prefix, moved);
  // With the stage gone, a program that remembered its first location would find nothing there.
  fs::remove_all(stage);
  expect_release_program(moved / "bin" / "tt_dos");
  expect_release_program(moved / "bin" / "make_bulletin");
  expect_release_program(moved / "bin" / "tt_league");
  expect_sysop_commands(moved / "bin" / "tt_dos");
  // Neither bbs nor doors exists yet, so setup has to create the parents as well.
  const fs::path door = tmp.path() / "bbs" / "doors" / "trott";
  expect_setup(moved / "bin" / "tt_dos", door);
  expect_first_visit_plays(moved / "bin" / "tt_dos", door);
}

TEST(Install, DistTarballIsAReadyDoorDirectory) {
  TempDir tmp;
  const Ran made = make("dist", "DIST_DIR=" + quoted(tmp.path() / "dist"));
  ASSERT_EQ(made.code, 0) << made.output;
  // Names both the tarball and the single directory expected inside it.
  const std::string name = std::string("trottarine-") + TROTT_VERSION + "-linux-x86_64";
  const fs::path tarball = tmp.path() / "dist" / (name + ".tar.gz");
  ASSERT_TRUE(fs::is_regular_file(tarball));
  // tar -C changes into the directory and does not create it.
  fs::create_directories(tmp.path() / "unpacked");
  const Ran unpacked =
      run("tar -C " + quoted(tmp.path() / "unpacked") + " -xzf " + quoted(tarball));
  ASSERT_EQ(unpacked.code, 0) << unpacked.output;
  const fs::path top = tmp.path() / "unpacked" / name;
  for (const char* file :
       {"tt_dos", "make_bulletin", "door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat",
        "horse_names.txt", "doc/tt_dos.6", "doc/make_bulletin.1", "doc/sysop.md", "doc/README.md",
        "tt_league", "doc/tt_league.1", "doc/league.md", "doc/league.cfg"}) {
    EXPECT_TRUE(fs::is_regular_file(top / file)) << file;
  }
  EXPECT_FALSE(fs::exists(top / "league.cfg")) << "the league stays off until the sysop sets it up";
  expect_release_program(top / "tt_dos");
  expect_release_program(top / "make_bulletin");
  expect_release_program(top / "tt_league");
  expect_sysop_commands(top / "tt_dos");
  expect_first_visit_plays(top / "tt_dos", top);  // as unpacked, it plays at once
  // The unpacked directory already holds horse.dat and was played without setup. Setup refuses a
  // directory that is already made, so it gets a new one here.
  const fs::path door = tmp.path() / "door";
  expect_setup(top / "tt_dos", door);
  expect_first_visit_plays(top / "tt_dos", door);
}

TEST(Install, DebPackagePassesLintianAndPlays) {
  TempDir tmp;
  const Ran made = make("deb", "DIST_DIR=" + quoted(tmp.path() / "dist"));
  ASSERT_EQ(made.code, 0) << made.output;
  const fs::path deb =
      tmp.path() / "dist" / (std::string("trottarine_") + TROTT_VERSION + "_amd64.deb");
  ASSERT_TRUE(fs::is_regular_file(deb));
  const Ran fields = run("dpkg-deb -f " + quoted(deb) + " Package Version Section Architecture");
  // Asked for several fields, dpkg-deb prints each with its name in front, hence the labels in the
  // expected text.
  EXPECT_EQ(fields.output, std::string("Package: trottarine\nVersion: ") + TROTT_VERSION +
                               "\nSection: games\nArchitecture: amd64\n");
  const Ran contents = run("dpkg-deb -c " + quoted(deb));
  for (const char* file :
       {"./usr/games/tt_dos", "./usr/games/make_bulletin", "./usr/games/tt_league",
        "./usr/share/man/man1/tt_league.1.gz", "./usr/share/games/trottarine/online.hlp",
        "./usr/share/man/man6/tt_dos.6.gz", "./usr/share/man/man1/make_bulletin.1.gz",
        "./usr/share/doc/trottarine/copyright", "./usr/share/doc/trottarine/changelog.gz",
        "./etc/logrotate.d/trottarine"}) {
    // The space before and the newline after tie the match to a whole path at the end of a listing
    // line; a longer name that merely begins the same way does not count.
    EXPECT_NE(contents.output.find(std::string(" ") + file + "\n"), std::string::npos) << file;
  }
  // Compared whole, so the package must declare this one configuration file and no other. dpkg
  // keeps a sysop's edits to such files on upgrade.
  EXPECT_EQ(run("dpkg-deb -I " + quoted(deb) + " conffiles").output,
            "/etc/logrotate.d/trottarine\n");
  const Ran lintian = run("lintian --tag-display-limit 0 " + quoted(deb));
  // Printed on success too, so that lintian's warnings show in the test log; only lines with the
  // error tag fail the test.
  std::printf("lintian %s:\n%s", deb.filename().c_str(), lintian.output.c_str());
  EXPECT_EQ(lintian.output.find("E: "), std::string::npos) << lintian.output;
  const fs::path root = tmp.path() / "root";
  // Extracts the files without installing the package: no root rights are needed, no maintainer
  // scripts run and the host's package database stays untouched.
  ASSERT_EQ(run("dpkg-deb -x " + quoted(deb) + " " + quoted(root)).code, 0);
  const fs::path tt_dos = root / "usr" / "games" / "tt_dos";
  expect_sysop_commands(tt_dos);
  const fs::path door = tmp.path() / "var" / "games" / "trottarine";
  // The help file lies under usr/share/games here, unlike in the other two tests, so this run
  // covers a third layout of programs and data.
  expect_setup(tt_dos, door);
  expect_first_visit_plays(tt_dos, door);
}
