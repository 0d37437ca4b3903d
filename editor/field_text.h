// The player editor's money and date fields as text, and back: what the sysop sees in a field and
// what is stored when the field is left. Pure functions of their arguments (and the local time
// zone), so they are tested without a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace editor {

inline constexpr double kCashLimit = 9999999999999.99;  // most cash on hand a player may hold
inline constexpr double kDebtLimit = 1400.00;           // most debt a player may owe

// The amount with two decimals and thousands separators, no "$", cut to field_length characters.
// out needs room for 23 bytes. Amounts beyond what the money text can show are shown at its limits.
void money_field_text(char* out, double amount, int width, std::size_t field_length);

// The amount typed in a money field: commas dropped, the number at the start read (none: 0), then
// held within 0 .. limit.
double money_from_text(const char* text, double limit);

// "mm/dd/yyyy" of a calendar time in local time. out needs room for 11 bytes.
void date_field_text(char* out, std::size_t size, std::int64_t calendar_s);

// Midnight, local time, of the date "mm/dd/yyyy" typed in the date field, as a calendar time. Empty
// when a part is missing, the date is not a real calendar date, or its time lies outside what a
// stored stamp holds (1970 to 2106).
std::optional<std::int64_t> date_from_text(const char* text);

}  // namespace editor
