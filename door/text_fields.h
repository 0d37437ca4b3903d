// Small readers for the plain-text settings and drop files a BBS hands over: lines in any of the
// three line-ending styles, blanks trimmed, numbers taken from the leading digits, names put in
// name case. All of them are pure and never read outside the text they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// Splits text into lines at CR LF, LF or a lone CR (a CR followed by LF counts once). A trailing
// Ctrl-Z (end-of-file mark of DOS editors) and what follows it are dropped.
std::vector<std::string_view> split_lines(std::string_view text);

std::string_view trim_blanks(std::string_view text);   // blanks and tabs cut at both ends
bool iequals(std::string_view a, std::string_view b);  // ASCII letters compared without case
bool istarts_with(std::string_view text, std::string_view prefix);

// The first run of decimal digits anywhere in text (a minus sign before it is skipped); 0 without
// digits. Read wide, saturating at the int64 range, so that a caller can tell a value too large
// for its field (see within) instead of getting a wrapped one.
std::int64_t first_digits(std::string_view text);

// A signed integer at the start of text after blanks ("  -12", "2225.78" gives 2225, "+5"); what
// follows the digits is ignored. No digits there gives nothing. Saturates at the int64 range.
std::optional<std::int64_t> leading_integer(std::string_view text);

// The inclusive range a number read from a file must lie in to be used.
struct NumberRange {
  std::int64_t min;
  std::int64_t max;
};
// The value when it lies within range; nothing when it is missing or outside it, so that an
// out-of-range number is passed over like any other malformed value.
std::optional<std::int64_t> within(std::optional<std::int64_t> value, NumberRange range);

// Yes when the first non-blank character is 1, Y, T or G, in either case.
bool is_yes(std::string_view text);

// Up to max_parts numbers separated by ':', '.' or ',' ("1:30" -> {1, 30}, "90" -> {90}), each
// read as first_digits reads it.
std::vector<std::int64_t> time_parts(std::string_view text, std::size_t max_parts);

// Lower case except the first letter and each letter after a blank, tab, comma, hyphen or full
// stop. Bytes outside ASCII are left as they are.
std::string name_case(std::string_view text);

// Copies text into a zero-terminated field of size bytes, cut to fit.
void copy_field(char* field, std::size_t size, std::string_view text);

}  // namespace door
