// KeyDecoder: bytes from the caller's terminal (or the local keyboard) to keys. Pure: feed() takes
// bytes, elapse() tells it how much time passed, pop() hands out decoded keys. A lone ESC is told
// from the start of an escape sequence by kEscTimeoutMs of silence. BS and DEL both give backspace
// (8); CR, CR LF and CR NUL give one CR; unknown or broken sequences are dropped. At most
// kTypeAheadKeys keys wait, as in a serial port's receive buffer; a burst of input that would
// overflow them is a flood and is dropped whole (see feed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace door {

inline constexpr int kEscTimeoutMs = 100;
// Most keys that wait to be read. Typing at a human pace never comes near it.
inline constexpr std::size_t kTypeAheadKeys = 256;
// Input with gaps shorter than this is one burst; a flood ends once the line is this quiet.
inline constexpr std::int64_t kBurstGapMs = 50;

enum class KeyCode : std::uint8_t {
  Char,  // an ordinary character (ch); Tab, Enter, Backspace and ESC are characters 9, 13, 8, 27
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  ShiftTab,
};

struct Key {
  KeyCode code = KeyCode::Char;
  char ch = 0;
  bool operator==(const Key&) const = default;
};

class KeyDecoder {
 public:
  // Decodes one byte. A burst that would take the waiting keys past kTypeAheadKeys is a flood
  // (line noise, a paste, a runaway script): its keys already queued and every byte until the
  // line has been quiet for kBurstGapMs are dropped, so that the caller's next key is read at
  // once. Keys of earlier bursts stay, and a key past the limit after a pause is dropped alone.
  void feed(std::uint8_t byte);
  void elapse(std::int64_t ms);  // time passed since the last feed or elapse
  std::optional<Key> pop();
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  std::uint64_t floods() const { return floods_; }  // floods dropped since construction
  bool is_waiting_on_escape() const {
    return state_ != State::Ground;
  }                                                // elapse() may produce a key
  void clear();                                    // drops decoded keys and any partial sequence
  void set_utf8_input(bool on) { is_utf8_ = on; }  // typed UTF-8 is mapped to CP437 bytes

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Utf8 };
  void ground(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void push_char(std::uint8_t ch) { push({KeyCode::Char, static_cast<char>(ch)}); }
  void push(KeyCode code) { push({code, 0}); }
  void push(Key key);
  void start_flood();

  std::deque<Key> keys_;
  State state_ = State::Ground;
  std::string params_;
  std::int64_t quiet_ms_ = 0;
  bool after_cr_ = false;
  bool is_utf8_ = false;
  char32_t code_point_ = 0;
  int utf8_left_ = 0;
  std::int64_t line_quiet_ms_ = kBurstGapMs;  // since the last byte; the line starts quiet
  std::size_t burst_start_ = 0;               // keys_ index of the current burst's first key
  bool is_flooded_ = false;
  std::uint64_t floods_ = 0;
};

}  // namespace door
