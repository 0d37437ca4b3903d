// Money and date fields of the player editor. A money field is read back from its own text whatever
// key left it, so an amount passing through a field is rounded to whole cents and held within its
// limits. A date is taken only when it is a whole, real date whose midnight a stored 32-bit stamp
// can hold; anything else leaves the stored time as it was.
#include "field_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/file_time.h"
#include "common/money_text.h"
#include "door.h"

using namespace game;

namespace editor {

void money_field_text(char* out, double amount, int width, std::size_t field_length) {
  // ascMoney refuses amounts beyond thirteen integer digits; show those at the limit instead of an
  // empty field, which would read back as 0.
  if (std::isnan(amount)) {
    amount = 0.0;
  }
  if (amount > kCashLimit) {
    amount = kCashLimit;
  }
  if (amount < -kCashLimit) {
    amount = -kCashLimit;
  }
  out[0] = '\0';
  ascMoney(out, amount, width, -1);
  if (std::strlen(out) > field_length) {
    out[field_length] = '\0';
  }
}

double money_from_text(const char* text, double limit) {
  char digits[64];
  std::strncpy(digits, text, sizeof digits - 1);
  digits[sizeof digits - 1] = '\0';
  my_strrem(digits, ',');
  double amount = std::strtod(digits, nullptr);
  if (!(amount > 0.0)) {
    amount = 0.0;
  }
  if (amount >= limit) {
    amount = limit;
  }
  return amount;
}

void date_field_text(char* out, std::size_t size, std::int64_t calendar_s) {
  door::format_local(out, size, "%m/%d/%Y", calendar_s);
}

namespace {

// Reads one run of digits at *p into *value; false when there is none or it is absurdly long.
bool read_part(const char*& p, int* value) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    return false;
  }
  long number = 0;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    if (++digits > 6) {
      return false;
    }
    number = number * 10 + (*p - '0');
    ++p;
  }
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

std::optional<std::int64_t> date_from_text(const char* text) {
  int parts[3] = {};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != '/') {
        return std::nullopt;
      }
      ++p;
    }
    if (!read_part(p, &parts[i])) {
      return std::nullopt;
    }
  }
  while (*p == ' ') {
    ++p;
  }
  if (*p != '\0') {
    return std::nullopt;
  }
  door::LocalTime wanted;
  wanted.month = parts[0];
  wanted.day = parts[1];
  wanted.year = parts[2];
  const std::int64_t calendar_s = door::from_local(wanted);
  // Refused rather than stored at the end of the range: the sysop typed a date the field can't
  // hold.
  if (calendar_s < 0 || calendar_s > kLastFileTimeS) {
    return std::nullopt;
  }
  // The conversion rolls month 13 or day 45 over into another date; such a date was not real.
  const door::LocalTime got = door::to_local(calendar_s);
  if (got.year != wanted.year || got.month != wanted.month || got.day != wanted.day) {
    return std::nullopt;
  }
  return calendar_s;
}

}  // namespace editor
