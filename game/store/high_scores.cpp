// The high-roller list in highscor.dat: record 0 the highest net worth ever, record 1 last week's
// leader, records 2 to 9 this week's players by net worth, highest first. An update is one locked
// read-modify-write, and the new list replaces the old one whole, so no other node's update is lost
// and a killed process leaves the old or the new list. The bulletins highscor.asc and highscor.ans
// are written from the list with DOS line ends (every "\n" of their formats becomes CR LF), each
// replaced whole, and the names in them without their control bytes.
#include "store/high_scores.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/calendar.h"
#include "common/file_money.h"
#include "common/file_time.h"
#include "common/money_text.h"
#include "door.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kPlainFile[] = "highscor.asc";
constexpr char kAnsiFile[] = "highscor.ans";
constexpr int kFirstWeekly = 2;

bool same_name(const char* a, const char* b) {
  for (std::size_t k = 0; k < sizeof(hscore::Name); ++k) {
    if (std::tolower(static_cast<unsigned char>(a[k])) !=
        std::tolower(static_cast<unsigned char>(b[k]))) {
      return false;
    }
    if (a[k] == '\0') {
      return true;
    }
  }
  return true;
}

// Swaps neighbours strictly out of order, down then up: one changed entry in a sorted list finds
// its place, and equal net worths keep their order.
void restore_order(hscore* list, int n) {
  for (int i = kFirstWeekly; i <= n - 2; ++i) {
    if (list[i].NetWorth < list[i + 1].NetWorth) {
      std::swap(list[i], list[i + 1]);
    }
  }
  for (int i = n - 1; i >= kFirstWeekly + 1; --i) {
    if (list[i].NetWorth > list[i - 1].NetWorth) {
      std::swap(list[i], list[i - 1]);
    }
  }
}

// Merges the newcomer into the n records of the list; returns the new count. A first update starts
// a list of three: the newcomer as the highest ever, no last week's leader, the newcomer this week.
int merge_entry(hscore* list, int n, const hscore& entry) {
  if (n == 0) {
    list[0] = entry;
    list[1] = hscore{};
    list[kFirstWeekly] = entry;
    return kFirstWeekly + 1;
  }
  const std::int64_t week_start = week_start_s(door::calendar_now_s());
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (i == 0 && entry.NetWorth > list[0].NetWorth) {
      list[0] = entry;
    }
    if (i == kFirstWeekly && calendar_from_file(list[i].LastTimePlayed) < week_start) {
      list[1] = list[kFirstWeekly];
      list[kFirstWeekly] = entry;
      n = kFirstWeekly + 1;
    }
    if (i >= kFirstWeekly && same_name(list[i].Name, entry.Name)) {
      list[i] = entry;
      found = true;
    }
  }
  if (n == 1) {
    list[1] = hscore{};  // no last week's leader yet; the weekly list starts at record 2
    n = 2;
  }
  if (!found) {
    list[n++] = entry;
  }
  restore_order(list, n);
  return n < kMostHighScores ? n : kMostHighScores;
}

// Appends printf-formatted text with every "\n" written as CR LF, as a DOS text-mode file has it.
__attribute__((format(printf, 2, 3))) void put(std::string& out, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      out += '\r';
    }
    out += *c;
  }
}

void put_rule(std::string& out, char c) {
  out.append(78, c);
}

void add_bulletin_lines(std::string& plain, std::string& ansi, int i, const hscore& record) {
  // A name is the caller's own text: any control byte in it would clear or recolour the screen of
  // whoever reads the bulletin.
  const std::string shown = door::printable(record.Name);
  const char* name = shown.c_str();
  char money[32] = "";
  ascMoney(money, record.NetWorth, 22, 0);
  char date[32] = "";
  door::format_local(date, sizeof date, "%d-%b-%y", calendar_from_file(record.LastTimePlayed));
  if (i == 0) {
    put(plain, "The Highest Roller of them All:\n\r");
    put(plain, "%s on %s with %s\n\r\n\r", name, date, money);
    put(ansi, "\x1b[0;36mThe Highest Roller of them All:\n\r");
    put(ansi, "\x1b[1;37m%s on %s with \x1b[32m%s\n\r\n\r", name, date, money);
  } else if (i == 1) {
    if (record.Name[0] != '\0') {
      put(plain, "Last Week's High Roller:\n\r");
      put(plain, "%s on %s with %s\n\r\n\r", name, date, money);
      put(ansi, "\x1b[0;36mLast Week's High Roller:\n\r");
      put(ansi, "\x1b[1;37m%s on %s with \x1b[32m%s\n\r\n\r", name, date, money);
    }
    put(plain, "     %-34s%13s%23s\n\r", "Name", "Last Played", "Net Worth");
    put(plain, " ");
    put_rule(plain, '=');
    put(plain, "\n\r");
    put(ansi, "     \x1b[1;33m%-34s\x1b[0;36m%13s\x1b[0;32m%23s\n\r", "Name", "Last Played",
        "Net Worth");
    put(ansi, " \x1b[1;37m");
    put_rule(ansi, static_cast<char>(196));
    put(ansi, "\n\r");
  } else {
    put(plain, "     %-34s%12s%24s\n\r", name, date, money);
    put(ansi, "     \x1b[1;33m%-34s\x1b[0;36m%12s\x1b[0;32m%24s\n\r", name, date, money);
  }
}

// Builds both bulletins from the n records of the list.
void build_bulletins(const hscore* list, int n, std::string& plain, std::string& ansi) {
  put(plain, "\n\rTrottarine Horse Racing\n\r");
  put(plain, "HIGH ROLLERS LIST\n\r\n\r");
  put(ansi, "\x1b[2J\n\r\x1b[1;37;40mTrottarine Horse Racing\n\r");
  put(ansi, "HIGH ROLLERS LIST\n\r\n\r");
  for (int i = 0; i < n; ++i) {
    add_bulletin_lines(plain, ansi, i, list[i]);
  }
  put(plain, " ");
  put_rule(plain, '=');
  put(plain, "\n\r");
  put(ansi, " \x1b[1;37;40m");
  put_rule(ansi, static_cast<char>(196));
  put(ansi, "\n\r");
  put(ansi, " \x1b[0;37;40m");
}

}  // namespace

hscore high_score_entry(double net_worth) {
  hscore entry{};
  std::memcpy(entry.Name, PDat.Name, strnlen(PDat.Name, sizeof entry.Name - 1));
  entry.LastTimePlayed = file_from_calendar(door::calendar_now_s());
  // Checked before it is merged: the list is ordered by comparing net worths.
  entry.NetWorth = file_from_money(net_worth, MoneyField::NetWorth, "highscor.dat");
  return entry;
}

void merge_high_score(const hscore& entry) {
  // An existing list that cannot be held (another node kept it past the wait) is left alone:
  // writing a new list would lose it. This update is skipped; the next one records the net worth
  // again.
  update_high_score_file([&entry](hscore* list, int n) { return merge_entry(list, n, entry); });
}

void UpdateHighScores(double net_worth) {
  merge_high_score(high_score_entry(net_worth));
}

void GenerateHighScoreText() {
  const char* operation = "GenerateHighScoreText";
  hscore list[kMostHighScores] = {};
  const int n = read_high_score_file(list, operation);
  if (n < 0) {
    return;
  }
  std::string plain;
  std::string ansi;
  build_bulletins(list, n, plain, ansi);
  // Each bulletin is replaced whole, so that the BBS never shows one cut short by a full disk.
  for (const auto& [name, text] : {std::pair{kPlainFile, &plain}, std::pair{kAnsiFile, &ansi}}) {
    HeldFile file = HeldFile::open(name, "ab");
    if (!file) {
      FileError(5, name, operation, file.fault());
      return;
    }
    if (!file.replace(text->data(), text->size())) {
      FileError(file, 3, operation);
      return;
    }
  }
}

}  // namespace game
