// Money as text with thousands separators, and a small string routine.
#pragma once

namespace game {

// Writes MoneyAmount with two decimals and commas into pszMoneyText (room for 23 bytes). dollarsign
// -1: no "$"; n >= 0: the number right-aligned in n characters after a "$". Returns 1, or 0 when
// refused.
int ascMoney(char* pszMoneyText, double MoneyAmount, int maxchars, char dollarsign);
// Removes every char_to_remove from string in place; returns the new length.
int my_strrem(char* string, char char_to_remove);

}  // namespace game
