// The key decoder, byte by byte with fake time.
#include "door/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using door::Key;
using door::KeyCode;

Key ch(char c) {
  return {KeyCode::Char, c};
}
Key code(KeyCode k) {
  return {k, 0};
}

std::vector<Key> decode(const std::string& bytes, bool utf8 = false) {
  door::KeyDecoder d;
  d.set_utf8_input(utf8);
  for (const char b : bytes) {
    d.feed(static_cast<std::uint8_t>(b));
  }
  d.elapse(door::kEscTimeoutMs);
  std::vector<Key> keys;
  while (auto k = d.pop()) {
    keys.push_back(*k);
  }
  return keys;
}

TEST(Keys, BytesDecodeToKeys) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a", {ch('a')}},
      {"\x7f", {ch(8)}},
      {"\b", {ch(8)}},
      {"\r", {ch('\r')}},
      {"\r\n", {ch('\r')}},
      {std::string("\r\0", 2), {ch('\r')}},
      {"\r\r\n", {ch('\r'), ch('\r')}},
      {"\n", {ch('\n')}},
      {"\t", {ch('\t')}},
      {"\x1b", {ch(27)}},
      {"\x1b[A", {code(KeyCode::Up)}},
      {"\x1b[B", {code(KeyCode::Down)}},
      {"\x1b[C", {code(KeyCode::Right)}},
      {"\x1b[D", {code(KeyCode::Left)}},
      {"\x1bOA", {code(KeyCode::Up)}},
      {"\x1b[1;5C", {code(KeyCode::Right)}},
      {"\x1b[H", {code(KeyCode::Home)}},
      {"\x1b[1~", {code(KeyCode::Home)}},
      {"\x1bOH", {code(KeyCode::Home)}},
      {"\x1b[F", {code(KeyCode::End)}},
      {"\x1b[4~", {code(KeyCode::End)}},
      {"\x1b[K", {code(KeyCode::End)}},
      {"\x1b[3~", {code(KeyCode::Delete)}},
      {"\x1b[Z", {code(KeyCode::ShiftTab)}},
      {"\x1b[99~x", {ch('x')}},            // unknown sequence dropped
      {"\x1b[?1;2cx", {ch('x')}},          // a terminal's answer is not a key
      {"\x1b[12", {}},                     // cut short, then silence
      {"\x1b[1\ry", {ch('\r'), ch('y')}},  // broken by a control byte: the byte survives
      {"\x1bx", {ch(27), ch('x')}},
      {"\x1b\x1b[A", {ch(27), code(KeyCode::Up)}},
      {std::string("\0a", 2), {ch('a')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(Keys, LoneEscapeNeedsTheFullTimeout) {
  door::KeyDecoder d;
  d.feed(27);
  d.elapse(door::kEscTimeoutMs - 1);
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(d.is_waiting_on_escape());
  d.elapse(1);
  EXPECT_EQ(d.pop(), ch(27));
  EXPECT_FALSE(d.is_waiting_on_escape());
}

TEST(Keys, SequenceArrivingInPiecesWithinTheTimeoutIsOneKey) {
  door::KeyDecoder d;
  d.feed(27);
  d.elapse(door::kEscTimeoutMs / 2);
  d.feed('[');
  d.elapse(door::kEscTimeoutMs / 2);
  d.feed('B');
  EXPECT_EQ(d.pop(), code(KeyCode::Down));
  EXPECT_TRUE(d.empty());
}

TEST(Keys, Utf8TypedOnTheLocalConsoleBecomesCp437) {
  EXPECT_EQ(decode("\xE2\x94\x80", true), std::vector<Key>{ch('\xC4')});
  EXPECT_EQ(decode("\xC3\xA9z", true), (std::vector<Key>{ch('\x82'), ch('z')}));
  EXPECT_EQ(decode("\xE2\x82\xACz", true),
            std::vector<Key>{ch('z')});                            // the euro has no CP437 byte
  EXPECT_EQ(decode("\xC3z", true), std::vector<Key>{ch('z')});     // broken sequence
  EXPECT_EQ(decode("\xC4", false), std::vector<Key>{ch('\xC4')});  // raw CP437 from a caller
}

// Bytes fed one by one with no time between them: one burst.
void feed_burst(door::KeyDecoder& d, const std::string& bytes) {
  for (const char b : bytes) {
    d.feed(static_cast<std::uint8_t>(b));
  }
}

std::string pop_all(door::KeyDecoder& d) {
  std::string chars;
  while (auto k = d.pop()) {
    chars.push_back(k->ch);
  }
  return chars;
}

// Type-ahead is kept up to the buffer's size; a burst that would overflow it is dropped whole,
// with every byte after it until the line has been quiet, and the next key then arrives.
TEST(Keys, TypeAheadIsBoundedAndAFloodIsDroppedWhole) {
  const std::size_t n = door::kTypeAheadKeys;
  struct Case {
    const char* what;
    std::string burst;  // typed after "ab" and a pause, then 'Q' after another pause
    std::string keys;   // what pops
    unsigned floods;
  };
  std::string broken;  // ESC ESC, ESC [ ESC and ESC O ESC: one ESC key in every five bytes
  while (broken.size() < 8 * n) {
    broken += "\x1b\x1b[\x1bO";
  }
  const Case cases[] = {
      {"nearly full", std::string(n - 3, 'x'), "ab" + std::string(n - 3, 'x') + "Q", 0},
      {"one key too many", std::string(n - 1, 'x'), "abQ", 1},
      {"a long flood that goes on", std::string(100 * n, 'x') + "q", "abQ", 1},
      {"broken escape sequences", broken + "q", "abQ", 1},
  };
  for (const Case& c : cases) {
    door::KeyDecoder d;
    feed_burst(d, "ab");
    d.elapse(door::kBurstGapMs);
    for (const char b : c.burst) {
      d.feed(static_cast<std::uint8_t>(b));
      d.elapse(door::kBurstGapMs - 1);  // never quiet long enough to end the burst
      EXPECT_LE(d.size(), n);
    }
    d.elapse(door::kBurstGapMs);
    d.feed('Q');
    d.elapse(door::kEscTimeoutMs);
    EXPECT_EQ(pop_all(d), c.keys) << c.what;
    EXPECT_EQ(d.floods(), c.floods) << c.what;
  }
}

// A caller typing while nothing reads the keys (a race is running) loses nothing up to the
// buffer's size; further keys are dropped one at a time and do not take the earlier ones along.
TEST(Keys, KeysTypedAtAHumanPaceAreNeverClearedByTheBound) {
  door::KeyDecoder d;
  std::string typed;
  for (std::size_t i = 0; i < door::kTypeAheadKeys + 40; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    typed.push_back(c);
    d.feed(static_cast<std::uint8_t>(c));
    d.elapse(120);
  }
  EXPECT_EQ(d.size(), door::kTypeAheadKeys);
  EXPECT_EQ(d.pop()->ch, 'a');
  d.feed('!');
  EXPECT_EQ(pop_all(d), typed.substr(1, door::kTypeAheadKeys - 1) + "!");
}

}  // namespace
