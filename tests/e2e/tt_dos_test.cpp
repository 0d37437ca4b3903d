// End-to-end: the real tt_dos in local mode in a pseudo-terminal, its screen read through libvterm.
// A first caller goes through the whole frame of a session: the name prompt, the title screen, the
// new-week notice over it, the race screen, quitting, the closing screen and the bulletin; the files a
// first login leaves behind are checked afterwards.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TT_DOS_PATH
#error "TT_DOS_PATH names the game"
#endif

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

// tt_dos local on a pseudo-terminal of 80 by 25, with what it writes fed to a terminal emulator.
class LocalGame {
 public:
  explicit LocalGame(const std::filesystem::path& dir) {
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      setenv("LANG", "C.UTF-8", 1);
      setenv("TERM", "xterm", 1);
      execl(TT_DOS_PATH, TT_DOS_PATH, "local", static_cast<char*>(nullptr));
      _exit(121);
    }
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~LocalGame() {
    if (!has_exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    vterm_free(vt_);
  }
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;

  // Reads output until some row shows text; false after ten seconds.
  bool shows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (row_with(text) < 0) {
      if (std::chrono::steady_clock::now() > deadline || !read_some()) return row_with(text) >= 0;
    }
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // The exit code once the game has ended, or -1 after ten seconds.
  int exit_code() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        has_exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      read_some();
    }
    return -1;
  }
  // Row r from 1, as the game counts, or -1 for the first row that holds text.
  int row_with(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (row(r).find(text) != std::string::npos) return r;
    }
    return -1;
  }
  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
      text += cell.chars[0] > 0 && cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0]) : ' ';
    }
    return text;
  }

 private:
  bool read_some() {
    struct pollfd fd {master_, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool has_exited_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace

TEST(TtDosE2E, FirstCallerGoesThroughTheWholeSessionFrame) {
  std::string pattern = (std::filesystem::temp_directory_path() / "trott-frame-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / ".." / "..";
  std::filesystem::copy_file(source / "data" / "online.hlp", dir / "online.hlp");
  ASSERT_EQ(std::system((std::string(MAKE_STABLE_PATH) + " --seed 3 " + (source / "data" / "horse_names.txt").string() +
                         " " + (dir / "horse.dat").string() + " >/dev/null")
                            .c_str()),
            0);
  {
    LocalGame game(dir);
    ASSERT_TRUE(game.shows("Enter the user's name:"));
    game.type("Frame Tester\r");
    ASSERT_TRUE(game.shows("Trottarine Horse Racing"));
    EXPECT_EQ(game.row_with("Trottarine Horse Racing"), 2);
    EXPECT_EQ(game.row_with("Trottarine 'Lite' v1.0"), 3);
    game.type(" ");  // ends the title's wait
    ASSERT_TRUE(game.shows("A new week has begun at the track!"));
    EXPECT_EQ(game.row_with("Trottarine Horse Racing"), 2) << "the notice lies over the title screen";
    game.type(" ");
    ASSERT_TRUE(game.shows("MAIN MENU"));
    ASSERT_TRUE(game.shows("Welcome to the track!"));
    game.type(" ");
    ASSERT_TRUE(game.shows("Every player starts the week"));
    game.type(" ");
    game.type("q");
    ASSERT_TRUE(game.shows("to Quit for now (Y/N)?"));
    game.type("y");
    ASSERT_TRUE(game.shows("Thanks for playing"));
    EXPECT_EQ(game.row_with("Your Net Worth: $1,000.00"), 12);
    game.type(" ");
    ASSERT_TRUE(game.shows("HIGH ROLLERS LIST"));
    ASSERT_TRUE(game.shows("Frame Tester"));
    game.type(" ");
    EXPECT_EQ(game.exit_code(), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "player.dat"), 114u);
  EXPECT_EQ(std::filesystem::file_size(dir / "temp" / "1.dat"), 9082u);
  EXPECT_TRUE(std::filesystem::exists(dir / "highscor.asc"));
  std::filesystem::remove_all(dir);
}
