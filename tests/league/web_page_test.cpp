// league.html: self-contained and safe with names from other boards (checked in the text), and as
// a browser shows it: headless Chromium loads the file, its DOM is read back for the table's text
// and a phone-sized screenshot is saved beside the test binary. The browser part is skipped,
// saying why, when chromium is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "league_fixture.h"
#include "web_page.h"

extern char** environ;

using namespace league_test;

namespace {

league::Standings node_standings() {
  league::Standings s;
  s.league = "Paddock";
  s.week = {2024, 1, 7};
  s.sequence = 3;
  s.updated_s = kWednesday;
  s.board = {21, 1, 101};
  s.bbs_name = "Second & Furlong BBS";
  s.boards = 117;
  s.players = 48210;
  const char* names[10] = {
      "Zed", "J\x81rgen", "<script>alert(1)</script>", "Ann", "Bob", "Cy", "Dee", "Eve",
      "Fay", "Gus"};
  for (std::uint32_t k = 0; k < 10; ++k) {
    const std::uint16_t node = k % 3 == 1 ? 101 : static_cast<std::uint16_t>(110 + k);
    s.top.push_back({k + 1,
                     900000 - 1000 * k,
                     {21, 1, node},
                     node == 101 ? "Second & Furlong BBS" : "Board \"" + std::to_string(k) + "\"",
                     names[k]});
  }
  s.own = {{2, 899000, "J\x81rgen"}, {5, 896000, "Bob"}, {31, 500000, "Night Owl"}};
  return s;
}

constexpr league::LeagueWeek kThisWeek{2024, 1, 7};

// This week's standings, last week's final ones and two weeks before them.
league::LeagueFile node_file() {
  league::LeagueFile file;
  for (int back = 3; back >= 1; --back) {
    league::Standings s = node_standings();
    s.week = league::week_from_index(league::week_index(kThisWeek) - back);
    s.top.resize(3);
    s.top[0].name = "Winner " + std::to_string(back);
    s.own.clear();
    league::install_week(file, s, kThisWeek);
  }
  league::install_week(file, node_standings(), kThisWeek);
  return file;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

TEST(LeagueWebPage, SelfContainedAndEscaped) {
  const std::string page = league::league_html(node_file(), kThisWeek, true);
  EXPECT_EQ(page.find("<script"), std::string::npos) << "no script, not even from a name";
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Second &amp; Furlong BBS"), std::string::npos);
  EXPECT_NE(page.find("Board &quot;0&quot;"), std::string::npos);
  EXPECT_NE(page.find("J\xC3\xBCrgen"), std::string::npos) << "CP437 becomes UTF-8";
  for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(page.find("48,210 players on 117 boards"), std::string::npos);
  // The board's own: three of the top ten, and its three ranked players; one of last week's three.
  EXPECT_EQ(count(page, "<tr class=\"own\">"), 3u + 3u + 1u);
  // A hub's page, or another board's, marks nobody.
  EXPECT_EQ(count(league::league_html(node_file(), kThisWeek, false), "class=\"own\""), 0u);
  // Last week's winners under their heading, then the past weeks with their winners.
  const std::size_t last = page.find("<h2>Last week</h2>");
  ASSERT_NE(last, std::string::npos) << page;
  EXPECT_LT(page.find("Winner 1"), page.find("<h2>Past weeks</h2>"));
  EXPECT_GT(page.find("Winner 1"), last);
  EXPECT_NE(page.find("<td class=\"rank\">2023-12-24</td><td class=\"name\">Winner 2</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("Winner 3"), std::string::npos);
}

namespace {

// chromium from the TROTT_CHROMIUM setting, else from PATH; "" when there is none.
std::string find_chromium() {
  if (const char* set = std::getenv("TROTT_CHROMIUM"); set != nullptr && *set != '\0') {
    return access(set, X_OK) == 0 ? set : "";
  }
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
      if (end > start && access(candidate.c_str(), X_OK) == 0) {
        return candidate.string();
      }
    }
    start = end + 1;
  }
  return "";
}

// Runs headless chromium on the page with the extra arguments, in a fresh profile; what it wrote
// on its standard output. Killed, with its whole process group, after the deadline.
std::string run_chromium(const std::string& chromium, const fs::path& scratch,
                         const std::vector<std::string>& extra) {
  std::vector<std::string> args = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + (scratch / "profile").string()};
  if (geteuid() == 0) {
    args.push_back("--no-sandbox");
  }
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const fs::path out = scratch / "stdout.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  posix_spawn(&pid, chromium.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  bool ended = false;
  for (int waited = 0; pid > 0 && waited < 45000 && !ended; waited += 20) {
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) {
      poll(nullptr, 0, 20);
    }
  }
  if (pid > 0) {
    kill(-pid, SIGKILL);
    if (!ended) {
      waitpid(pid, nullptr, 0);
    }
  }
  return slurp(out);
}

// The text of each cell of the table with the given id, row by row, tags and blanks at the ends
// taken off.
std::vector<std::vector<std::string>> table_cells(const std::string& dom, const std::string& id) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t start = dom.find("<table id=\"" + id + "\"");
  const std::size_t end = dom.find("</table>", start);
  if (start == std::string::npos || end == std::string::npos) {
    return rows;
  }
  const std::string table = dom.substr(start, end - start);
  const std::regex row_re("<tr[^>]*>([\\s\\S]*?)</tr>");
  const std::regex cell_re("<td[^>]*>([\\s\\S]*?)</td>");
  for (std::sregex_iterator r(table.begin(), table.end(), row_re), none; r != none; ++r) {
    const std::string row = (*r)[1];
    std::vector<std::string> cells;
    for (std::sregex_iterator c(row.begin(), row.end(), cell_re); c != none; ++c) {
      cells.push_back((*c)[1]);
    }
    if (!cells.empty()) {
      rows.push_back(cells);
    }
  }
  return rows;
}

}  // namespace

TEST(LeagueWebPage, ChromiumShowsTheStandings) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium), or set "
                    "TROTT_CHROMIUM to its path; the page's browser test needs it";
  }
  League scratch(0);
  const fs::path page = scratch.root() / "league.html";
  spit(page, league::league_html(node_file(), kThisWeek, true));
  const std::string url = "file://" + page.string();

  const std::string dom = run_chromium(chromium, scratch.root(), {"--dump-dom", url});
  ASSERT_NE(dom.find("</html>"), std::string::npos) << "chromium gave no page: " << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "no name became an element";
  const auto top = table_cells(dom, "top");
  ASSERT_EQ(top.size(), 10u) << dom;
  const std::vector<std::string> first = {"1", "Zed", "Board \"0\"", "$9,000.00"};
  EXPECT_EQ(top[0], first);
  EXPECT_EQ(top[1][1], "J\xC3\xBCrgen");
  EXPECT_EQ(top[1][2], "Second &amp; Furlong BBS");
  EXPECT_EQ(top[2][1], "&lt;script&gt;alert(1)&lt;/script&gt;");
  EXPECT_EQ(top[9][0], "10");
  const auto own = table_cells(dom, "own");
  ASSERT_EQ(own.size(), 3u) << dom;
  const std::vector<std::string> night_owl = {"31", "Night Owl", "$5,000.00"};
  EXPECT_EQ(own[2], night_owl);
  EXPECT_NE(dom.find("48,210 players on 117 boards"), std::string::npos);

  // A phone-sized screenshot, kept for a person to look at.
  const fs::path shot = fs::path(TROTT_LEAGUE_SCREENSHOT);
  std::error_code error;
  fs::remove(shot, error);
  run_chromium(
      chromium, scratch.root(),
      {"--screenshot=" + shot.string(), "--window-size=412,915", "--hide-scrollbars", url});
  const std::string png = slurp(shot);
  ASSERT_GT(png.size(), 1000u) << "no screenshot at " << shot;
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}
