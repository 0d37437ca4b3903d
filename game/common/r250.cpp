// The R250 shift-register generator (x[n] = x[n-103] ^ x[n-250] on 16-bit words). Its 250-word
// table is filled once per run from a 32-bit linear congruential generator; every draw of the
// program, in any activity, advances the one shared sequence.
#include "common/r250.h"

#include <array>

namespace game {

namespace {

constexpr int kTableSize = 250;
constexpr int kTap = 103;

std::array<std::uint16_t, kTableSize> r250_buffer{};
int r250_index = 0;
std::uint32_t seed = 0;  // state of the filling generator; used only while seeding

void mysrand(int newseed) {
  seed = static_cast<std::uint16_t>(newseed);
}

unsigned myrand() {
  seed = seed * 0x015A4E35u + 1u;
  return (seed >> 16) & 0x7FFFu;
}

}  // namespace

void r250_init(int s) {
  mysrand(s);
  r250_index = 0;
  for (auto& word : r250_buffer) {
    word = static_cast<std::uint16_t>(myrand());
  }
  for (auto& word : r250_buffer) {
    if (myrand() > 16384) {
      word |= 0x8000u;
    }
  }
  // A staircase of leading bits in 16 words makes them linearly independent, so the register
  // cannot fall into a short cycle.
  std::uint16_t mask = 0xFFFF;
  std::uint16_t msb = 0x8000;
  for (int j = 0; j < 16; ++j) {
    auto& word = r250_buffer[(11 * static_cast<std::size_t>(j)) + 3];
    word = static_cast<std::uint16_t>((word & mask) | msb);
    mask = static_cast<std::uint16_t>(mask >> 1);
    msb = static_cast<std::uint16_t>(msb >> 1);
  }
}

std::uint16_t r250() {
  const int j =
      r250_index >= kTableSize - kTap ? r250_index - (kTableSize - kTap) : r250_index + kTap;
  auto& word = r250_buffer[static_cast<std::size_t>(r250_index)];
  word ^= r250_buffer[static_cast<std::size_t>(j)];
  r250_index = r250_index == kTableSize - 1 ? 0 : r250_index + 1;
  return word;
}

unsigned r250n(std::uint16_t n) {
  // Words at or above the largest multiple of n are thrown away so that every result is equally
  // likely.
  const auto limit = static_cast<std::uint16_t>((65535u / n) * n);
  std::uint16_t word = 0;
  do {
    word = r250();
  } while (word >= limit);
  return word % n;
}

}  // namespace game
