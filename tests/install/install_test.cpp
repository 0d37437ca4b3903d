// The door as a sysop gets it, for each architecture: `make install DESTDIR=...` with the prefix
// then moved elsewhere, `make dist` unpacked (and again as the only thing in a chroot), `make deb`
// checked by lintian and unpacked, and `make dist-src` built with `make run`. Each time tt_dos
// setup makes a door directory from the installed files alone and a first caller plays through the
// whole session frame in a pseudo-terminal. The installed programs carry no path back into the
// source or build trees, so nothing there can stand in for a missing installed file. A foreign
// architecture's programs run under qemu-user through the kernel's binfmt handler.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

#if !defined(TROTT_SOURCE_DIR) || !defined(TROTT_BINARY_DIR) || !defined(TROTT_RELEASE_ROOT) || \
    !defined(TROTT_VERSION) || !defined(TROTT_HOST_ARCH) || !defined(TROTT_ARCHES) ||           \
    !defined(TROTT_ARCH_NOTES) || !defined(TROTT_CHROOT_RUN)
#error "the source, build and release trees, the version and the architectures come from CMake"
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

// One of the Makefile's sysop targets, as a sysop types it, on the release trees CMake built.
Ran make(const std::string& target, const std::string& settings) {
  return run("env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C " + quoted(TROTT_SOURCE_DIR) +
             " " + target + " JOBS=8 RELEASE=" + quoted(TROTT_RELEASE_ROOT) + " " + settings);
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

// What an architecture is called in each place: Debian's name, the tarball's, readelf's.
struct ArchNames {
  std::string debian;
  std::string machine;
  std::string elf;
};

ArchNames names_of(const std::string& arch) {
  if (arch == "arm64") {
    return {"arm64", "aarch64", "AArch64"};
  }
  if (arch == "armhf") {
    return {"armhf", "armhf", "ARM"};
  }
  return {"amd64", "x86_64", "X86-64"};
}

// Why an architecture is not tested on this machine; "" when it is.
std::string untested_because(const std::string& arch) {
  if ((" " + std::string(TROTT_ARCHES) + " ").find(" " + arch + " ") != std::string::npos) {
    return "";
  }
  const std::string notes = TROTT_ARCH_NOTES;
  const std::size_t at = notes.find(arch + ":");
  return at == std::string::npos ? arch + ": not tested here"
                                 : notes.substr(at, notes.find('|', at) - at);
}

// How a program is linked: the tarball's are static, make install's carry the C++ runtime, the
// package's are linked the Debian way.
enum class Linking { Static, Runtime, Shared };

// A stripped program for arch, with no path back to where it was built, linked as it should be.
void expect_release_program(const fs::path& program, const std::string& arch, Linking linking) {
  SCOPED_TRACE(program.string());
  ASSERT_TRUE(fs::is_regular_file(program));
  const Ran sections = run("readelf -S --wide " + quoted(program));
  ASSERT_EQ(sections.code, 0) << sections.output;
  EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << "not stripped";
  EXPECT_EQ(sections.output.find(".debug_"), std::string::npos) << "carries debug info";
  const Ran header = run("readelf -h " + quoted(program));
  EXPECT_NE(header.output.find(names_of(arch).elf), std::string::npos) << header.output;
  const Ran needed = run("readelf -d " + quoted(program));
  const Ran segments = run("readelf -l " + quoted(program));
  switch (linking) {
    case Linking::Static:
      EXPECT_EQ(needed.output.find("NEEDED"), std::string::npos) << needed.output;
      EXPECT_EQ(segments.output.find("INTERP"), std::string::npos) << "has a dynamic loader";
      break;
    case Linking::Runtime:
      EXPECT_EQ(needed.output.find("libstdc++"), std::string::npos) << needed.output;
      EXPECT_EQ(needed.output.find("libgcc_s"), std::string::npos) << needed.output;
      break;
    case Linking::Shared:
      EXPECT_NE(needed.output.find("libstdc++.so.6"), std::string::npos) << needed.output;
      break;
  }
  const std::string bytes = read_file(program);
  EXPECT_EQ(bytes.find(TROTT_SOURCE_DIR), std::string::npos) << "names the source tree";
  EXPECT_EQ(bytes.find(TROTT_BINARY_DIR), std::string::npos) << "names the build tree";
  std::printf("%s", run("file " + quoted(program)).output.c_str());
}

// Where the programs run: on this machine as they are, or inside a chroot, where every path is
// one inside the root and a program is started through chroot_run in a working directory.
struct Place {
  fs::path root;  // empty: this machine's own root

  fs::path outside(const fs::path& inside) const {
    return root.empty() ? inside : root / inside.relative_path();
  }
  // The command line that runs program with arguments in dir.
  std::string command(const fs::path& dir, const fs::path& program, const std::string& args) const {
    if (root.empty()) {
      return "cd " + quoted(dir) + " && " + quoted(program) + " " + args;
    }
    return quoted(TROTT_CHROOT_RUN) + " " + quoted(root) + " " + quoted(dir) + " " +
           quoted(program) + " " + args;
  }
  std::vector<std::string> argv(const fs::path& dir, const fs::path& program,
                                const std::string& arg) const {
    if (root.empty()) {
      return {program.string(), arg};
    }
    return {TROTT_CHROOT_RUN, root.string(), dir.string(), program.string(), arg};
  }
};

// --version and --help of tt_dos, make_bulletin and tt_league: one line, and usage, both exit 0.
void expect_sysop_commands(const Place& place, const fs::path& programs) {
  for (const char* name : {"tt_dos", "make_bulletin", "tt_league"}) {
    SCOPED_TRACE(name);
    const Ran version = run(place.command("/", programs / name, "--version"));
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output, std::string(name) + " (Trottarine) " + TROTT_VERSION + "\n");
    const Ran help = run(place.command("/", programs / name, "--help"));
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find(std::string("Usage: ") + name), std::string::npos) << help.output;
  }
  const Ran help = run(place.command("/", programs / "tt_dos", "--help"));
  EXPECT_NE(help.output.find("tt_dos setup DIR"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("Unable to access configuration file"), std::string::npos);
}

// tt_dos setup into a new directory: the four files named, install-xtrn.ini pointed at the
// installed programs; a second run refuses and changes nothing.
void expect_setup(const Place& place, const fs::path& tt_dos, const fs::path& door) {
  const Ran first = run(place.command("/", tt_dos, "setup " + quoted(door)));
  ASSERT_EQ(first.code, 0) << first.output;
  for (const char* name : {"door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat"}) {
    EXPECT_NE(first.output.find("Wrote " + (door / name).string()), std::string::npos)
        << first.output;
  }
  const std::string ini = read_file(place.outside(door / "install-xtrn.ini"));
  EXPECT_NE(ini.find("cmd = env BBS=%f " + (tt_dos.parent_path() / "tt_dos").string()),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("cmd = " + (tt_dos.parent_path() / "make_bulletin").string()),
            std::string::npos);
  const std::string stable = read_file(place.outside(door / "horse.dat"));
  const Ran again = run(place.command("/", tt_dos, "setup " + quoted(door)));
  EXPECT_EQ(again.code, 1) << again.output;
  EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;
  EXPECT_EQ(read_file(place.outside(door / "horse.dat")), stable);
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
void expect_first_visit_plays(const Place& place, const fs::path& tt_dos, const fs::path& door) {
  SCOPED_TRACE(door.string());
  {
    pty_test::PtyTerminal game(place.outside(door), place.argv(door, tt_dos, "local"));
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
    game.type("q");
    ASSERT_TRUE(game.wait_for("to Quit for now (Y/N)?"));
    game.type("y");
    ASSERT_TRUE(game.wait_for("Your Net Worth: $1,000.00"));
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Installed Player"));
    game.type(" ");
    EXPECT_EQ(game.wait_exit(), 0);
  }
  EXPECT_EQ(fs::file_size(place.outside(door) / "player.dat"), 114u);
  EXPECT_TRUE(fs::exists(place.outside(door) / "highscor.ans"));
}

// dist/SHA256SUMS names every other file of dist/ with its right sum.
void expect_sums(const fs::path& dist) {
  const std::string sums = read_file(dist / "SHA256SUMS");
  for (const auto& entry : fs::directory_iterator(dist)) {
    if (entry.path().filename() != "SHA256SUMS") {
      EXPECT_NE(sums.find("  " + entry.path().filename().string() + "\n"), std::string::npos)
          << entry.path();
    }
  }
  const Ran checked = run("cd " + quoted(dist) + " && sha256sum --check --strict SHA256SUMS");
  EXPECT_EQ(checked.code, 0) << checked.output;
}

// make dist ARCH=arch, unpacked into into: the tarball's top directory.
fs::path make_and_unpack_dist(const std::string& arch, const fs::path& tmp, const fs::path& into) {
  const Ran made = make("dist", "ARCH=" + arch + " DIST_DIR=" + quoted(tmp / "dist"));
  EXPECT_EQ(made.code, 0) << made.output;
  const std::string name =
      std::string("trottarine-") + TROTT_VERSION + "-linux-" + names_of(arch).machine;
  const fs::path tarball = tmp / "dist" / (name + ".tar.gz");
  EXPECT_TRUE(fs::is_regular_file(tarball)) << tarball;
  expect_sums(tmp / "dist");
  fs::create_directories(into);
  const Ran unpacked = run("tar -C " + quoted(into) + " -xzf " + quoted(tarball));
  EXPECT_EQ(unpacked.code, 0) << unpacked.output;
  return into / name;
}

// The tests that run once for each architecture; skipped, saying what is missing, for one this
// machine cannot build or run.
class EachArch : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string why = untested_because(GetParam());
    if (!why.empty()) {
      GTEST_SKIP() << why;
    }
  }
};

std::string arch_name(const testing::TestParamInfo<std::string>& info) {
  return info.param;
}

}  // namespace

TEST(Install, MakeInstallWithAMovedPrefix) {
  TempDir tmp;
  const fs::path stage = tmp.path() / "stage";
  const Ran installed = make("install", "PREFIX=/usr/local DESTDIR=" + quoted(stage));
  ASSERT_EQ(installed.code, 0) << installed.output;
  const fs::path prefix = stage / "usr" / "local";
  for (const char* file :
       {"bin/tt_dos", "bin/make_bulletin", "bin/tt_league", "share/trottarine/online.hlp",
        "share/trottarine/door.cfg", "share/trottarine/install-xtrn.ini",
        "share/trottarine/horse_names.txt", "share/man/man6/tt_dos.6.gz",
        "share/man/man6/make_bulletin.6.gz", "share/doc/trottarine/sysop.md",
        "share/doc/trottarine/README.md", "share/doc/trottarine/trottarine.logrotate",
        "share/man/man6/tt_league.6.gz", "share/doc/trottarine/league.md",
        "share/doc/trottarine/league.cfg", "share/doc/trottarine/LICENSE"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  for (const char* page : {"tt_dos.6.gz", "make_bulletin.6.gz", "tt_league.6.gz"}) {
    const Ran check = run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " +
                          quoted(prefix / "share" / "man" / "man6" / page) + " >/dev/null");
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.output, "") << page;
  }
  // The prefix moves: nothing may depend on where make install put it.
  const fs::path moved = tmp.path() / "elsewhere" / "trottarine";
  fs::create_directories(moved.parent_path());
  fs::rename(prefix, moved);
  fs::remove_all(stage);
  for (const char* program : {"tt_dos", "make_bulletin", "tt_league"}) {
    expect_release_program(moved / "bin" / program, TROTT_HOST_ARCH, Linking::Runtime);
  }
  expect_sysop_commands({}, moved / "bin");
  const fs::path door = tmp.path() / "bbs" / "doors" / "trott";
  expect_setup({}, moved / "bin" / "tt_dos", door);
  expect_first_visit_plays({}, moved / "bin" / "tt_dos", door);
}

TEST_P(EachArch, DistTarballIsAReadyDoorDirectory) {
  TempDir tmp;
  const fs::path top = make_and_unpack_dist(GetParam(), tmp.path(), tmp.path() / "unpacked");
  ASSERT_FALSE(HasFailure());
  for (const char* file :
       {"tt_dos", "make_bulletin", "door.cfg", "online.hlp", "install-xtrn.ini", "horse.dat",
        "horse_names.txt", "doc/tt_dos.6", "doc/make_bulletin.6", "doc/sysop.md", "doc/README.md",
        "tt_league", "doc/tt_league.6", "doc/league.md", "doc/league.cfg", "doc/LICENSE"}) {
    EXPECT_TRUE(fs::is_regular_file(top / file)) << file;
  }
  EXPECT_FALSE(fs::exists(top / "league.cfg")) << "the league stays off until the sysop sets it up";
  for (const char* program : {"tt_dos", "make_bulletin", "tt_league"}) {
    expect_release_program(top / program, GetParam(), Linking::Static);
  }
  expect_sysop_commands({}, top);
  expect_first_visit_plays({}, top / "tt_dos", top);  // as unpacked, it plays at once
  const fs::path door = tmp.path() / "door";
  expect_setup({}, top / "tt_dos", door);
  expect_first_visit_plays({}, top / "tt_dos", door);
}

// The tarball needs nothing of the machine: in a root holding only the unpacked tarball, /proc, a
// minimal /dev and an empty /tmp, its programs answer, set up a door directory, check it and play.
TEST_P(EachArch, DistTarballRunsInAChrootOfItsOwn) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "not root: the chroot test needs root (chroot, mount, mknod)";
  }
  TempDir tmp;
  const fs::path root = tmp.path() / "root";
  const fs::path top = make_and_unpack_dist(GetParam(), tmp.path(), root);
  ASSERT_FALSE(HasFailure());
  fs::create_directories(root / "proc");
  fs::create_directories(root / "dev");
  fs::create_directories(root / "tmp");
  fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const struct {
    const char* name;
    unsigned major;
    unsigned minor;
  } devices[] = {
      {"null", 1, 3}, {"zero", 1, 5}, {"random", 1, 8}, {"urandom", 1, 9}, {"tty", 5, 0}};
  for (const auto& device : devices) {
    ASSERT_EQ(mknod((root / "dev" / device.name).c_str(), S_IFCHR | 0666,
                    makedev(device.major, device.minor)),
              0)
        << device.name;
  }
  const Place jail{root};
  const fs::path programs = "/" / top.filename();
  const Ran listing = run("cd " + quoted(root) + " && find . -maxdepth 2 | sort");
  std::printf("chroot %s holds:\n%s", root.c_str(), listing.output.c_str());
  expect_sysop_commands(jail, programs);
  const fs::path door = "/door";
  expect_setup(jail, programs / "tt_dos", door);
  const Ran check = run(jail.command(door, programs / "tt_dos", "check"));
  std::printf("tt_dos check in the chroot (exit %d):\n%s", check.code, check.output.c_str());
  EXPECT_EQ(check.code, 0) << check.output;
  EXPECT_NE(check.output.find("horse.dat: 54 horses"), std::string::npos) << check.output;
  expect_first_visit_plays(jail, programs / "tt_dos", door);
  const Ran bulletin = run(jail.command(door, programs / "make_bulletin", ""));
  EXPECT_EQ(bulletin.code, 0) << bulletin.output;
  // tt_league's signing key, from the libsodium linked into it.
  const Ran league = run(jail.command(door, programs / "tt_league", "keygen /tmp/board.key"));
  std::printf("tt_league keygen in the chroot (exit %d):\n%s", league.code, league.output.c_str());
  EXPECT_EQ(league.code, 0) << league.output;
  EXPECT_TRUE(fs::is_regular_file(root / "tmp" / "board.key"));
}

TEST_P(EachArch, DebPackagePassesLintianAndPlays) {
  TempDir tmp;
  const std::string arch = GetParam();
  const Ran made = make("deb", "ARCH=" + arch + " DIST_DIR=" + quoted(tmp.path() / "dist"));
  ASSERT_EQ(made.code, 0) << made.output;
  const fs::path deb =
      tmp.path() / "dist" / (std::string("trottarine_") + TROTT_VERSION + "_" + arch + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb));
  expect_sums(tmp.path() / "dist");
  const Ran fields =
      run("dpkg-deb -f " + quoted(deb) + " Package Version Section Architecture Maintainer");
  EXPECT_EQ(fields.output,
            std::string("Package: trottarine\nVersion: ") + TROTT_VERSION +
                "\nSection: games\nArchitecture: " + arch +
                "\nMaintainer: Trottarine project <maintainers@trottarine.invalid>\n");
  const Ran depends = run("dpkg-deb -f " + quoted(deb) + " Depends");
  EXPECT_NE(depends.output.find("libc6 (>= "), std::string::npos) << depends.output;
  EXPECT_NE(depends.output.find("libsodium23"), std::string::npos) << depends.output;
  const Ran contents = run("dpkg-deb -c " + quoted(deb));
  for (const char* file :
       {"./usr/games/tt_dos", "./usr/games/make_bulletin", "./usr/games/tt_league",
        "./usr/share/man/man6/tt_league.6.gz", "./usr/share/games/trottarine/online.hlp",
        "./usr/share/man/man6/tt_dos.6.gz", "./usr/share/man/man6/make_bulletin.6.gz",
        "./usr/share/doc/trottarine/copyright", "./usr/share/doc/trottarine/changelog.gz",
        "./usr/share/doc/trottarine/trottarine.logrotate"}) {
    EXPECT_NE(contents.output.find(std::string(" ") + file + "\n"), std::string::npos) << file;
  }
  EXPECT_EQ(contents.output.find(" ./etc/"), std::string::npos)
      << "no conffile: " << contents.output;
  EXPECT_EQ(contents.output.find("/man1/"), std::string::npos) << contents.output;
  const Ran copyright = run("dpkg-deb --fsys-tarfile " + quoted(deb) +
                            " | tar -xOf - ./usr/share/doc/trottarine/copyright");
  EXPECT_NE(copyright.output.find("Format: https://www.debian.org/doc/packaging-manuals/"
                                  "copyright-format/1.0/\n"),
            std::string::npos);
  EXPECT_NE(copyright.output.find("\nLicense: MIT\n"), std::string::npos) << copyright.output;
  const Ran lintian = run("lintian --tag-display-limit 0 " + quoted(deb));
  std::printf("lintian %s:\n%s", deb.filename().c_str(), lintian.output.c_str());
  EXPECT_FALSE(std::regex_search(lintian.output, std::regex("(^|\n)[EW]: "))) << lintian.output;
  const fs::path root = tmp.path() / "root";
  ASSERT_EQ(run("dpkg-deb -x " + quoted(deb) + " " + quoted(root)).code, 0);
  const fs::path games = root / "usr" / "games";
  for (const char* program : {"tt_dos", "make_bulletin", "tt_league"}) {
    expect_release_program(games / program, arch, Linking::Shared);
  }
  expect_sysop_commands({}, games);
  const fs::path door = tmp.path() / "var" / "games" / "trottarine";
  expect_setup({}, games / "tt_dos", door);
  expect_first_visit_plays({}, games / "tt_dos", door);
}

INSTANTIATE_TEST_SUITE_P(Architectures, EachArch, testing::Values("amd64", "arm64", "armhf"),
                         arch_name);

// make dist-src writes the last commit's source, and make run builds and plays from it unpacked.
TEST(Install, SourceTarballBuildsAndPlays) {
  if (!fs::exists(fs::path(TROTT_SOURCE_DIR) / ".git")) {
    GTEST_SKIP() << "not a git checkout: make dist-src packs the last commit";
  }
  TempDir tmp;
  const Ran made = make("dist-src", "DIST_DIR=" + quoted(tmp.path() / "dist"));
  ASSERT_EQ(made.code, 0) << made.output;
  const std::string name = std::string("trottarine-") + TROTT_VERSION;
  const fs::path tarball = tmp.path() / "dist" / (name + ".tar.gz");
  ASSERT_TRUE(fs::is_regular_file(tarball));
  expect_sums(tmp.path() / "dist");
  ASSERT_EQ(run("tar -C " + quoted(tmp.path()) + " -xzf " + quoted(tarball)).code, 0);
  const fs::path top = tmp.path() / name;
  EXPECT_TRUE(fs::is_regular_file(top / "LICENSE"));
  EXPECT_FALSE(fs::exists(top / ".git"));
  pty_test::PtyTerminal game(top, {"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u",
                                   "MAKELEVEL", "make", "run", "JOBS=8"});
  ASSERT_TRUE(game.wait_for("Enter the user's name:", 600000));
  game.type("Source Player\r");
  ASSERT_TRUE(game.wait_for("Trottarine Horse Racing"));
  game.hang_up();
  game.wait_exit();
  EXPECT_TRUE(fs::is_regular_file(top / "build" / "run" / "horse.dat"));
}
