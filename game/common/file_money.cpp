// The money crossing: one row per field with the amounts it may hold. The limit is the largest
// amount the money text shows and the player editor accepts; neither cash nor debt is ever below
// zero, since a ticket is sold only to a player who can pay it and the bank only lends.
#include "common/file_money.h"

#include <cmath>
#include <cstdio>

#include "door.h"

namespace game {

namespace {

constexpr double kLargestAmount = 9999999999999.99;

struct MoneyRule {
  const char* name;  // as the log names the field
  double lowest;
  double highest;
};

constexpr MoneyRule kRules[] = {
    {"CashOnHand", 0.0, kLargestAmount},
    {"TotalDebt", 0.0, kLargestAmount},
    {"NetWorth", -kLargestAmount, kLargestAmount},
};

double checked(double amount, MoneyField field, const char* where, const char* direction) {
  const MoneyRule& rule = kRules[static_cast<int>(field)];
  if (std::isfinite(amount) && amount >= rule.lowest && amount <= rule.highest) {
    return amount;
  }
  char line[160];
  std::snprintf(line, sizeof line, "%s: %s %g is damaged; %s as 0.00", where, rule.name, amount,
                direction);
  door::log_line(line);
  return 0.0;
}

}  // namespace

double money_from_file(double stored, MoneyField field, const char* where) {
  return checked(stored, field, where, "read");
}

double file_from_money(double amount, MoneyField field, const char* where) {
  return checked(amount, field, where, "stored");
}

}  // namespace game
