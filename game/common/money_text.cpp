// Money as text: two decimals, a comma between every group of three integer digits, and optionally
// a
// "$" before a right-aligned field. The longest text is 22 characters, so callers give 23 bytes.
#include "common/money_text.h"

#include <cstdio>
#include <cstring>

namespace game {

namespace {

constexpr double kLargestAmount = 9999999999999.99;
constexpr int kLongestText = 22;

// Inserts the thousands separators into plain, a number as "%.2f" writes it.
void insert_commas(const char* plain, char* out) {
  const char* digits = plain;
  if (*digits == '-') {
    *out++ = *digits++;
  }
  const char* point = std::strchr(digits, '.');
  const int integer_digits =
      point ? static_cast<int>(point - digits) : static_cast<int>(std::strlen(digits));
  for (int k = 0; k < integer_digits; ++k) {
    if (k > 0 && (integer_digits - k) % 3 == 0) {
      *out++ = ',';
    }
    *out++ = digits[k];
  }
  std::strcpy(out, digits + integer_digits);
}

}  // namespace

int ascMoney(char* pszMoneyText, double MoneyAmount, int maxchars, char dollarsign) {
  if (pszMoneyText == nullptr || MoneyAmount > kLargestAmount || MoneyAmount < -kLargestAmount ||
      maxchars > kLongestText || dollarsign < -1 || dollarsign > maxchars - 1) {
    return 0;
  }
  char plain[64];
  std::snprintf(plain, sizeof plain, "%-.2lf", MoneyAmount);
  char grouped[64];
  insert_commas(plain, grouped);
  if (dollarsign == -1) {
    std::strcpy(pszMoneyText, grouped);
  } else {
    // "$" and the number right-aligned in dollarsign columns: at most 22 characters in all.
    char* out = pszMoneyText;
    *out++ = '$';
    for (int pad = dollarsign - static_cast<int>(std::strlen(grouped)); pad > 0; --pad) {
      *out++ = ' ';
    }
    std::strcpy(out, grouped);
  }
  return 1;
}

int my_strrem(char* string, char char_to_remove) {
  char* out = string;
  for (const char* in = string; *in != '\0'; ++in) {
    if (*in != char_to_remove) {
      *out++ = *in;
    }
  }
  *out = '\0';
  return static_cast<int>(out - string);
}

}  // namespace game
