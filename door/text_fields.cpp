// Plain-text field readers shared by the configuration reader and the drop-file parsers.
#include "text_fields.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "door.h"

namespace door {
namespace {

// Only space and tab count, so trim_blanks leaves a CR, LF or NUL where it is.
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
// Works on plain char without the locale; a byte above 0x7F is simply not a digit, even where char
// is signed.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Accumulates the digits at text[pos...] into a value saturating at the int64 maximum; pos ends
// after the digits.
std::int64_t read_digits(std::string_view text, std::size_t& pos) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) {
    const int digit = text[pos] - '0';
    // The test comes before the multiplication, so the sum cannot overflow. With value
    // 922337203685477580, a next digit 7 gives exactly kMax, while 8 lowers the limit to ...579
    // and saturates. Later digits keep it at kMax, yet pos still moves past them.
    value = (value > (kMax - digit) / 10) ? kMax : value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the 0x20 test; the cast
    // keeps them in the output.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  // The cut is at the first Ctrl-Z, wherever it stands. The lines returned are views into the
  // caller's text, which must outlive them.
  if (const auto eof = text.find('\x1a'); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      continue;
    }
    // An empty line is kept as an empty view, so line positions hold: "a\r\n\r\nb" gives "a", "",
    // "b".
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    }
    start = i + 1;
  }
  // Adds a last line that has no line ending; "a\n" gives one line, not two.
  if (start < text.size()) {
    lines.push_back(text.substr(start));
  }
  return lines;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool iequals(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal would otherwise read past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::int64_t first_digits(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && !is_digit(text[pos])) {
    ++pos;
  }
  return read_digits(text, pos);
}

std::optional<std::int64_t> within(std::optional<std::int64_t> value, NumberRange range) {
  if (!value || *value < range.min || *value > range.max) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> leading_integer(std::string_view text) {
  text = trim_blanks(text);
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // A sign must touch its digit: "-" and "- 5" both give nothing.
  if (pos >= text.size() || !is_digit(text[pos])) {
    return std::nullopt;
  }
  const std::int64_t value = read_digits(text, pos);
  // Negation cannot overflow, since value lies between 0 and the int64 maximum.
  return negative ? -value : value;
}

bool is_yes(std::string_view text) {
  text = trim_blanks(text);
  if (text.empty()) {
    return false;
  }
  const char c = ascii_upper(text.front());
  return c == '1' || c == 'Y' || c == 'T' || c == 'G';
}

std::vector<std::int64_t> time_parts(std::string_view text, std::size_t max_parts) {
  std::vector<std::int64_t> parts;
  std::size_t start = 0;
  while (parts.size() < max_parts) {
    const std::size_t end = text.find_first_of(":.,", start);
    // An empty part reads as 0: "1::30" gives {1, 0, 30}, "1:" gives {1, 0}, and empty text gives
    // {0}.
    parts.push_back(first_digits(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return parts;
}

std::string name_case(std::string_view text) {
  std::string out(text);
  bool capital = true;
  for (char& c : out) {
    c = capital ? ascii_upper(c) : ascii_lower(c);
    // Any other character clears the flag, so "O'BRIEN-SMITH" becomes "O'brien-Smith".
    capital = c == ' ' || c == '\t' || c == ',' || c == '-' || c == '.';
  }
  return out;
}

void copy_field(char* field, std::size_t size, std::string_view text) {
  // Without this, size - 1 would wrap to a huge count.
  if (size == 0) {
    return;
  }
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace door
