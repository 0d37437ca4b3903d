// Money text with thousands separators and the dollar field, and the character remover.
#include "common/money_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace game;

TEST(MoneyText, FormatsAmounts) {
  struct Case {
    double amount;
    int maxchars;
    int dollarsign;
    const char* text;
  };
  // A dollarsign of -1 leaves the sign out, 0 puts it right before the number, and a larger value
  // is the width the number is right-aligned in: 12.50 in 8 places gets three spaces. Grouping
  // follows rounding, as 999.999 shows, and a minus is not counted as a digit, so -123.45 gets no
  // comma.
  const Case cases[] = {
      {1000.0, 21, 0, "$1,000.00"},
      {12.5, 21, 8, "$   12.50"},
      {-1234.5, 21, -1, "-1,234.50"},
      {-123.45, 21, -1, "-123.45"},
      {-123456.0, 21, -1, "-123,456.00"},
      {0.0, 21, -1, "0.00"},
      {999.999, 21, -1, "1,000.00"},
      {1234567.891, 20, -1, "1,234,567.89"},
      {100.0, 9, 0, "$100.00"},
      {9999999999999.99, 22, 0, "$9,999,999,999,999.99"},
      {-9999999999999.99, 22, 0, "$-9,999,999,999,999.99"},
      {5.0, 21, 2, "$5.00"},  // a field narrower than the number cuts nothing
  };
  for (const Case& c : cases) {
    // The longest result, $-9,999,999,999,999.99, has 22 characters and fills this buffer exactly
    // with its NUL.
    char text[23] = "untouched";
    EXPECT_EQ(ascMoney(text, c.amount, c.maxchars, static_cast<char>(c.dollarsign)), 1) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

TEST(MoneyText, RefusesWithoutTouchingTheText) {
  struct Case {
    double amount;
    int maxchars;
    int dollarsign;
  };
  // In turn: amounts too large either way, a maxchars above 22, a dollarsign below -1, and a
  // 9-wide field whose $ would make 10 characters where 9 are allowed.
  const Case cases[] = {
      {1e13, 21, 0}, {-1e13, 21, 0}, {1.0, 23, 0}, {1.0, 21, -2}, {1.0, 9, 9},
  };
  for (const Case& c : cases) {
    char text[23] = "untouched";
    EXPECT_EQ(ascMoney(text, c.amount, c.maxchars, static_cast<char>(c.dollarsign)), 0) << c.amount;
    EXPECT_STREQ(text, "untouched");
  }
  EXPECT_EQ(ascMoney(nullptr, 1.0, 21, 0), 0);
}

TEST(MoneyText, RemovesEveryOccurrence) {
  struct Case {
    const char* before;
    char removed;
    const char* after;
  };
  const Case cases[] = {{"1/2/3", '/', "123"},
                        {"1,000.00", ',', "1000.00"},
                        {"", 'x', ""},
                        {"xxx", 'x', ""},
                        {"abc", 'z', "abc"}};
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.before);
    // The text is edited in place and the result is its new length, not the number removed:
    // "1/2/3" gives 3.
    EXPECT_EQ(my_strrem(text, c.removed), static_cast<int>(std::strlen(c.after)));
    EXPECT_STREQ(text, c.after);
  }
}
