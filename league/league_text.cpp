// Control bytes out of untrusted text, the standings' name order and standard base64 (RFC 4648,
// with padding).
#include "league_text.h"

#include <cstring>

#include "door.h"

namespace league {

namespace {

// Turns text and numbers into the forms the league prints, sorts and stores, with functions that
// keep no state between calls. A character's position in this alphabet is its six-bit value: the
// encoder indexes the table and sextet searches it, so both directions agree. Name order comes in
// two layers, a case-blind pass and then the raw bytes to settle its ties.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Folds ASCII letters only and ignores the locale, so two boards order the same bytes alike.
int fold(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int sextet(char c) {
  // strchr also finds the terminating zero, which would give a zero byte the value 64.
  const char* at = c == 0 ? nullptr : std::strchr(kAlphabet, c);
  return at == nullptr ? -1 : static_cast<int>(at - kAlphabet);
}

}  // namespace

std::string printable(std::string_view text) {
  return door::printable(text);
}

int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t k = 0; k < n; ++k) {
    const int ca = fold(static_cast<unsigned char>(a[k]));
    const int cb = fold(static_cast<unsigned char>(b[k]));
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare_names(std::string_view a, std::string_view b) {
  const int folded = compare_folded(a, b);
  if (folded != 0) {
    return folded;
  }
  // Names equal but for case, such as "Ann" and "ann", still get a fixed order; 0 is left for
  // identical bytes.
  const int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

std::string thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps earlier positions valid: 1234567 gets commas at 4, then 1.
  // Stopping at 0 spares 123456 a leading comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

std::string ordinal(std::uint32_t n) {
  const std::uint32_t tens = n % 100;
  const char* suffix = "th";
  // 11 to 13 keep "th" in every hundred: 111 gives "111th", but 121 gives "121st".
  if (tens < 11 || tens > 13) {
    suffix = n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  }
  return std::to_string(n) + suffix;
}

std::string rank_phrase(std::uint32_t rank, std::uint32_t players, std::uint32_t boards) {
  return ordinal(rank) + " of " + thousands(players) + (players == 1 ? " player" : " players") +
         " on " + thousands(boards) + (boards == 1 ? " board" : " boards");
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[k]) << 16;
    const std::size_t left = bytes.size() - k;
    if (left > 1) {
      group |= static_cast<std::uint8_t>(bytes[k + 1]) << 8;
    }
    if (left > 2) {
      group |= static_cast<std::uint8_t>(bytes[k + 2]);
    }
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    // A single leftover byte fills two characters, so "A" becomes "QQ==".
    out.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::string out;
  for (std::size_t k = 0; k < text.size(); k += 4) {
    const bool is_last = k + 4 == text.size();
    const int pad = (text[k + 3] == '=' ? 1 : 0) + (text[k + 2] == '=' ? 1 : 0);
    // Padding may only end the text, and "QQ=A" is refused; an "=" further left fails in sextet.
    if ((pad > 0 && !is_last) || (pad == 1 && text[k + 3] != '=')) {
      return std::nullopt;
    }
    std::uint32_t group = 0;
    for (int j = 0; j < 4 - pad; ++j) {
      const int value = sextet(text[k + j]);
      if (value < 0) {
        return std::nullopt;
      }
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * j);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (pad < 2) {
      out.push_back(static_cast<char>(group >> 8));
    }
    if (pad < 1) {
      out.push_back(static_cast<char>(group));
    }
  }
  return out;
}

}  // namespace league
