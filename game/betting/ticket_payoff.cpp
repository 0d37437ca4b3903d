// Settling tickets. settle_ticket decides what a ticket wins from the race's results; TicketPayoff
// pays it and shows the verdict; PayTickets walks the race's tickets: the ticket file's, then after
// the day's second race the daily doubles carried from the first (daily doubles in the ticket file
// itself are never settled there).
//
// A session may end anywhere in the payoff and resume it at the next login. So that nothing is paid
// twice or lost, every settled ticket first writes temp/<record>.pay (the race, the number of
// positions settled and the cash after them; written to a scratch file and renamed over the old
// one, so it is always whole) and only then saves the player. A resumed payoff takes its cash from
// that file, which wins over a player record saved later on the way out, and starts after the last
// position it names. The file goes at the next race's set-up.
#include "betting/ticket_payoff.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "betting/tickets.h"
#include "common/timing.h"
#include "door.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

// The position PayTickets is settling, -1 outside it.
int settling_position = -1;

std::string pays(const char* format, long base, long a, long b, long c, double amount,
                 int numbers) {
  char text[81];
  switch (numbers) {
    case 1:
      std::snprintf(text, sizeof text, format, base, a, amount);
      break;
    case 2:
      std::snprintf(text, sizeof text, format, base, a, b, amount);
      break;
    default:
      std::snprintf(text, sizeof text, format, base, a, b, c, amount);
      break;
  }
  return text;
}

bool marked(const std::uint8_t* marks, std::int32_t slot) {
  return slot >= 0 && slot < 12 && marks[slot] != 0;
}

void save_progress(std::uint32_t settled) {
  const PayoffProgress progress{DayDat.RacesCompleted, settled, PDat.CashOnHand};
  const std::string path = payoff_progress_path();
  switch (replace_whole_file(path.c_str(), &progress, sizeof progress)) {
    case SaveResult::Saved:
      break;
    case SaveResult::OpenFailed:
      FileError(5, path.c_str(), "PayTickets");
      break;
    case SaveResult::WriteFailed:
      FileError(3, path.c_str(), "PayTickets");
      break;
  }
}

bool load_progress(PayoffProgress& progress) {
  const std::string path = payoff_progress_path();
  fp = ExclusiveFileOpen(path.c_str(), "rb", &hFile);
  if (fp == nullptr) {
    // There but out of reach: starting over would pay the settled tickets again.
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) {
      FileError(5, path.c_str(), "PayTickets");
    }
    return false;
  }
  const bool read = std::fread(&progress, sizeof progress, 1, fp) == 1;
  ExclusiveFileClose(fp, hFile);
  fp = nullptr;
  return read;
}

void settle_at(std::uint32_t position) {
  // Cleared also when the session ends inside the ticket window and unwinds through here.
  struct Clear {
    ~Clear() { settling_position = -1; }
  } clear;
  settling_position = static_cast<int>(position);
  ViewTicketAndPay = TicketPayoff;
  DisplayTicket(ViewTicketAndPay);
}

}  // namespace

Settlement settle_ticket(const Bet& bet, const BetPayoffs& p, std::int32_t dd_race1) {
  Settlement s;
  s.lines[0] = "Sorry, this ticket was not a winner.";
  const long base = bet.BaseAmount;
  const double half = static_cast<double>(bet.BaseAmount) / 2.0;
  const std::int32_t horse = bet.FirstHorse;
  int line = 0;
  auto win = [&](const char* format, double price, long a, long b, long c, int numbers) {
    const double amount = half * price;
    s.amount += amount;
    s.lines[line++] = pays(format, base, a, b, c, amount, numbers);
  };
  const long f1 = p.First + 1;
  const long s1 = p.Second + 1;
  const long t1 = p.Third + 1;
  const char* const kWin = "$%ld Win on Horse %ld pays $%.2lf";
  const char* const kPlace = "$%ld Place on Horse %ld pays $%.2lf";
  const char* const kShow = "$%ld Show on Horse %ld pays $%.2lf";
  const char* const kExacta = "$%ld Exacta (%ld - %ld) pays $%.2lf";
  switch (bet.Type) {
    case 0:
      if (horse == p.First) {
        win(kWin, p.First_Win, f1, 0, 0, 1);
      }
      break;
    case 1:
      if (horse == p.First) {
        win(kPlace, p.First_Place, f1, 0, 0, 1);
      } else if (horse == p.Second) {
        win(kPlace, p.Second_Place, s1, 0, 0, 1);
      }
      break;
    case 2:
      if (horse == p.First) {
        win(kShow, p.First_Show, f1, 0, 0, 1);
      } else if (horse == p.Second) {
        win(kShow, p.Second_Show, s1, 0, 0, 1);
      } else if (horse == p.Third) {
        win(kShow, p.Third_Show, t1, 0, 0, 1);
      }
      break;
    case 3:
      if (horse == p.First) {
        win(kWin, p.First_Win, f1, 0, 0, 1);
        win(kPlace, p.First_Place, f1, 0, 0, 1);
        win(kShow, p.First_Show, f1, 0, 0, 1);
      } else if (horse == p.Second) {
        win(kPlace, p.Second_Place, s1, 0, 0, 1);
        win(kShow, p.Second_Show, s1, 0, 0, 1);
      } else if (horse == p.Third) {
        win(kShow, p.Third_Show, t1, 0, 0, 1);
      }
      break;
    case 4:
    case 9:
      if ((horse == p.First && marked(bet.SecondHorse, p.Second)) ||
          (horse == p.Second && marked(bet.SecondHorse, p.First))) {
        win("$%ld Quinella (%ld - %ld) pays $%.2lf", p.Quinella, f1 < s1 ? f1 : s1,
            f1 < s1 ? s1 : f1, 0, 2);
      }
      break;
    case 5:
    case 10:
      if (horse == p.First && marked(bet.SecondHorse, p.Second)) {
        win(kExacta, p.Exacta, f1, s1, 0, 2);
      }
      break;
    case 6:
      if ((horse == p.First && marked(bet.SecondHorse, p.Second)) ||
          (horse == p.Second && marked(bet.SecondHorse, p.First))) {
        win(kExacta, p.Exacta, f1, s1, 0, 2);
      }
      break;
    case 7:
    case 11:
      if (horse == p.First && marked(bet.SecondHorse, p.Second) &&
          marked(bet.ThirdHorse, p.Third)) {
        win("$%ld Trifecta (%ld - %ld - %ld) pays $%.2lf", p.Trifecta, f1, s1, t1, 3);
      }
      break;
    case 8:
    case 12:
      if (horse == dd_race1 && marked(bet.SecondHorse, p.First)) {
        win("$%ld Daily Double (%ld - %ld) pays $%.2lf", p.DailyDouble, dd_race1 + 1L, f1, 0, 2);
      }
      break;
    default:  // not a kind of bet: wins nothing
      break;
  }
  return s;
}

char TicketPayoff() {
  const Settlement s = settle_ticket(Ticket, Payoffs, DayDat.DailyDoubleRace1);
  PDat.CashOnHand += s.amount;
  if (PDat.CashOnHand >= kCashCap) {
    PDat.CashOnHand = kCashCap;
  }
  if (settling_position >= 0) {
    // The progress, cash included, is durable before the player record; see the top of the file.
    save_progress(static_cast<std::uint32_t>(settling_position) + 1);
    SavePlayerRecord(&PDat, &record_number);
  }

  int bottom = 22;
  for (int k = 1; k < 3; ++k) {
    if (!s.lines[k].empty()) {
      ++bottom;
    }
  }
  ODWindow* window = od_window_create(15, 19, 65, bottom, nullptr, 0x1E, 0x1E, 0x1E, 0);
  od_set_attrib(0x1E);
  int row = 20;
  for (const std::string& text : s.lines) {
    if (row == 20 || !text.empty()) {
      od_set_cursor(row++, 16);
      od_printf("%s", text.c_str());
    }
  }
  od_set_attrib(0x1F);
  od_set_cursor(row, 26);
  od_printf("Press any key to continue....");
  TimedWait(30.0, TRUE);
  od_window_remove(window);
  return 1;
}

void PayTickets() {
  settling_position = -1;
  std::uint32_t start = 0;
  PayoffProgress progress{};
  if (load_progress(progress) && progress.race == DayDat.RacesCompleted) {
    // A payoff broken off earlier: its cash is the truth, whatever was saved after it.
    start = progress.settled;
    PDat.CashOnHand = progress.cash;
    SavePlayerRecord(&PDat, &record_number);
  }

  const std::uint32_t in_ticket_file = ticket_record_count(TicketPath);
  for (std::uint32_t n = start;; ++n) {
    if (GetTicket(n) != 1) {
      break;
    }
    if (!is_daily_double(Ticket.Type)) {
      settle_at(n);
    }
  }

  if (DayDat.RacesCompleted != 1) {
    return;
  }
  const std::string carried = daily_double_path();
  for (std::uint32_t k = start > in_ticket_file ? start - in_ticket_file : 0;; ++k) {
    if (read_ticket_record(carried.c_str(), k, Ticket) != 1) {
      break;
    }
    settle_at(in_ticket_file + k);
  }
}

}  // namespace game
