// The high-roller list in highscor.dat: record 0 the highest net worth ever, record 1 last week's
// leader, records 2 to 9 this week's players by net worth, highest first. An update is one locked
// read-modify-write, and the new list replaces the old one whole, so no other node's update is lost
// and a killed process leaves the old or the new list. The bulletins highscor.asc and highscor.ans
// are written from the list with DOS line ends: every "\n" of their formats becomes CR LF.
#include "store/high_scores.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/file_time.h"
#include "common/money_text.h"
#include "door.h"
#include "store/day.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kScoreFile[] = "highscor.dat";
constexpr char kPlainFile[] = "highscor.asc";
constexpr char kAnsiFile[] = "highscor.ans";
constexpr int kMostRecords = 10;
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

long file_size(std::FILE* stream) {
  return std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : 0;
}

// Records past the tenth are never written by the program; in a damaged file they are ignored.
int records_in(std::FILE* stream) {
  const long n = file_size(stream) / static_cast<long>(sizeof(hscore));
  return n < kMostRecords ? static_cast<int>(n) : kMostRecords;
}

// Reads record i, its name made safe to print; 0, or the FileError code of the failed step.
int read_score(std::FILE* stream, int i, hscore* out) {
  if (std::fseek(stream, static_cast<long>(i) * static_cast<long>(sizeof(hscore)), SEEK_SET) != 0) {
    return 6;
  }
  if (std::fread(out, sizeof *out, 1, stream) != 1) {
    return 4;
  }
  out->Name[sizeof out->Name - 1] = '\0';
  return 0;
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

// Merges the newcomer into the n records read so far; returns the new count.
int merge_entry(std::FILE* stream, hscore* list, int n, const hscore& entry, int* failure) {
  const std::int64_t week_start = week_start_s(door::calendar_now_s());
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if ((*failure = read_score(stream, i, &list[i])) != 0) {
      return n;
    }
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
  return n < kMostRecords ? n : kMostRecords;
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
  char money[32] = "";
  ascMoney(money, record.NetWorth, 22, 0);
  char date[32] = "";
  door::format_local(date, sizeof date, "%d-%b-%y", calendar_from_file(record.LastTimePlayed));
  if (i == 0) {
    put(plain, "The Highest Roller of them All:\n\r");
    put(plain, "%s on %s with %s\n\r\n\r", record.Name, date, money);
    put(ansi, "\x1b[0;36mThe Highest Roller of them All:\n\r");
    put(ansi, "\x1b[1;37m%s on %s with \x1b[32m%s\n\r\n\r", record.Name, date, money);
  } else if (i == 1) {
    if (record.Name[0] != '\0') {
      put(plain, "Last Week's High Roller:\n\r");
      put(plain, "%s on %s with %s\n\r\n\r", record.Name, date, money);
      put(ansi, "\x1b[0;36mLast Week's High Roller:\n\r");
      put(ansi, "\x1b[1;37m%s on %s with \x1b[32m%s\n\r\n\r", record.Name, date, money);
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
    put(plain, "     %-34s%12s%24s\n\r", record.Name, date, money);
    put(ansi, "     \x1b[1;33m%-34s\x1b[0;36m%12s\x1b[0;32m%24s\n\r", record.Name, date, money);
  }
}

// Builds both bulletins from the open list; 0, or the FileError code of the failed step.
int build_bulletins(std::FILE* scores, std::string& plain, std::string& ansi) {
  put(plain, "\n\rTrottarine Horse Racing\n\r");
  put(plain, "HIGH ROLLERS LIST\n\r\n\r");
  put(ansi, "\x1b[2J\n\r\x1b[1;37;40mTrottarine Horse Racing\n\r");
  put(ansi, "HIGH ROLLERS LIST\n\r\n\r");
  const int n = records_in(scores);
  for (int i = 0; i < n; ++i) {
    hscore record;
    if (const int failure = read_score(scores, i, &record); failure != 0) {
      return failure;
    }
    add_bulletin_lines(plain, ansi, i, record);
  }
  put(plain, " ");
  put_rule(plain, '=');
  put(plain, "\n\r");
  put(ansi, " \x1b[1;37;40m");
  put_rule(ansi, static_cast<char>(196));
  put(ansi, "\n\r");
  put(ansi, " \x1b[0;37;40m");
  return 0;
}

struct Held {
  std::FILE* stream = nullptr;
  int handle = -1;
};

void close_all(Held* files, int count) {
  for (int k = 0; k < count; ++k) {
    ExclusiveFileClose(files[k].stream, files[k].handle);
  }
}

}  // namespace

void UpdateHighScores(double net_worth) {
  hscore entry{};
  std::memcpy(entry.Name, PDat.Name, strnlen(PDat.Name, sizeof entry.Name - 1));
  entry.LastTimePlayed = file_from_calendar(door::calendar_now_s());
  entry.NetWorth = net_worth;

  // An existing list that cannot be held (another node kept it past the wait) is left alone:
  // writing a new list would lose it. This update is skipped; the next one records the net worth
  // again.
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(kScoreFile, "ab+", &handle);
  if (stream == nullptr) {
    return;
  }
  hscore list[kMostRecords + 1] = {};
  int n = records_in(stream);
  int failure = 0;
  if (n == 0) {
    list[0] = entry;
    list[2] = entry;
    n = 3;
  } else {
    n = merge_entry(stream, list, n, entry, &failure);
  }
  if (failure == 0 &&
      replace_held_file(kScoreFile, list, sizeof(hscore) * static_cast<std::size_t>(n)) !=
          SaveResult::Saved) {
    failure = 3;
  }
  ExclusiveFileClose(stream, handle);
  if (failure != 0) {
    FileError(failure, kScoreFile, "UpdateHighScores");
  }
}

void GenerateHighScoreText() {
  const char* names[3] = {kScoreFile, kPlainFile, kAnsiFile};
  const char* modes[3] = {"rb", "wt", "wt"};
  Held files[3];
  for (int k = 0; k < 3; ++k) {
    files[k].stream = ExclusiveFileOpen(names[k], modes[k], &files[k].handle);
    if (files[k].stream == nullptr) {
      close_all(files, k);
      FileError(5, names[k], "GenerateHighScoreText");
      return;
    }
  }
  std::string plain;
  std::string ansi;
  int failure = build_bulletins(files[0].stream, plain, ansi);
  const char* failed_file = kScoreFile;
  if (failure == 0 && std::fwrite(plain.data(), plain.size(), 1, files[1].stream) != 1) {
    failure = 3;
    failed_file = kPlainFile;
  }
  if (failure == 0 && std::fwrite(ansi.data(), ansi.size(), 1, files[2].stream) != 1) {
    failure = 3;
    failed_file = kAnsiFile;
  }
  close_all(files, 3);
  if (failure != 0) {
    FileError(failure, failed_file, "GenerateHighScoreText");
  }
}

}  // namespace game
