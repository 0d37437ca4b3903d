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

}  // namespace
