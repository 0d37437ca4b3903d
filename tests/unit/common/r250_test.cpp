// The random generator: its exact sequence for a seed, the bounded draw and its spread.
#include "common/r250.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace game;

namespace {

// A straightforward second implementation of the filler and the first words of the register, so a
// slip in the table set-up (the high-bit pass, the staircase, the tap) changes the sequence.
std::vector<std::uint16_t> reference_words(int seed, int count) {
  std::uint32_t lcg = static_cast<std::uint16_t>(seed);
  auto next = [&lcg] {
    lcg = lcg * 22695477u + 1u;
    return static_cast<std::uint16_t>((lcg >> 16) & 0x7FFF);
  };
  std::array<std::uint16_t, 250> table{};
  for (auto& w : table) {
    w = next();
  }
  for (auto& w : table) {
    if (next() > 16384) {
      w |= 0x8000;
    }
  }
  for (int j = 0; j < 16; ++j) {
    const int k = 11 * j + 3;
    const std::uint16_t mask = static_cast<std::uint16_t>(0xFFFFu >> j);
    const std::uint16_t msb = static_cast<std::uint16_t>(0x8000u >> j);
    table[k] = static_cast<std::uint16_t>((table[k] & mask) | msb);
  }
  std::vector<std::uint16_t> words;
  for (int n = 0; n < count; ++n) {
    const int i = n % 250;
    const int j = (i + 103) % 250;
    table[i] ^= table[j];
    words.push_back(table[i]);
  }
  return words;
}

}  // namespace

TEST(R250, SequenceFollowsTheRecurrenceForEverySeed) {
  for (const int seed : {0, 1, 12345, -1, 32767, 65535}) {
    const auto expected = reference_words(seed, 600);  // past two wraps of the index
    r250_init(seed);
    for (std::size_t n = 0; n < expected.size(); ++n) {
      ASSERT_EQ(r250(), expected[n]) << "seed " << seed << " word " << n;
    }
  }
}

TEST(R250, SameSeedSameDraws) {
  std::vector<unsigned> first;
  r250_init(4242);
  for (int k = 0; k < 100; ++k) {
    first.push_back(r250n(static_cast<std::uint16_t>(k % 37 + 1)));
  }
  r250_init(4242);
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(r250n(static_cast<std::uint16_t>(k % 37 + 1)), first[k]);
  }
}

TEST(R250, BoundedDrawsStayInRangeAndSpreadEvenly) {
  r250_init(7);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(r250n(1), 0u);
  }
  for (const std::uint16_t n :
       {std::uint16_t{2}, std::uint16_t{8}, std::uint16_t{101}, std::uint16_t{65535}}) {
    for (int k = 0; k < 2000; ++k) {
      EXPECT_LT(r250n(n), n);
    }
  }
  std::array<int, 8> counts{};
  constexpr int kDraws = 80000;
  for (int k = 0; k < kDraws; ++k) {
    ++counts[r250n(8)];
  }
  for (const int c : counts) {
    EXPECT_GT(c, kDraws / 8 * 9 / 10);
    EXPECT_LT(c, kDraws / 8 * 11 / 10);
  }
}

TEST(R250, WordsAtOrAboveTheLimitAreSkipped) {
  // With n = 40000 the limit is 40000: a word of 40000 or more must be redrawn, never folded down.
  // Compare with the raw words of the same seed.
  const auto words = reference_words(99, 2000);
  r250_init(99);
  std::size_t w = 0;
  for (int k = 0; k < 500 && w < words.size(); ++k) {
    const unsigned got = r250n(40000);
    while (words[w] >= 40000) {
      ++w;
    }
    EXPECT_EQ(got, words[w] % 40000u);
    ++w;
  }
}
