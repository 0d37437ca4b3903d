// Money amounts in the data files are IEEE doubles: a player's cash and debt in player.dat, the net
// worth of each high-score entry, the cash a broken-off payoff leaves in its progress file. Every
// stored amount crosses between a file and the program through this pair and nowhere else. An
// amount that is not a finite number, or lies beyond what its field ever holds, is a damaged
// field: it is logged and taken as 0.00, so that it is never played, shown, put in a bulletin or
// the high scores, nor written back.
#pragma once

#include <cstdint>

namespace game {

// The money fields of the data files, each with the amounts it may hold.
enum class MoneyField : std::uint8_t {
  Cash,      // PlayerData.CashOnHand and a payoff's cash: 0 .. 9,999,999,999,999.99
  Debt,      // PlayerData.TotalDebt: 0 .. 9,999,999,999,999.99
  NetWorth,  // hscore.NetWorth: -9,999,999,999,999.99 .. 9,999,999,999,999.99
};

// The amount a stored field stands for; a damaged one is logged under where ("player.dat record
// 3", say) and read as 0.00.
double money_from_file(double stored, MoneyField field, const char* where);
// The amount to store for amount: the same check on the way out, so that nothing damaged is
// written.
double file_from_money(double amount, MoneyField field, const char* where);

}  // namespace game
