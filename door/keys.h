// KeyDecoder: bytes from the caller's terminal (or the local keyboard) to keys. Pure: feed() takes
// bytes, elapse() tells it how much time passed, pop() hands out decoded keys. A lone ESC is told
// from the start of an escape sequence by kEscTimeoutMs of silence. BS and DEL both give backspace
// (8); CR, CR LF and CR NUL give one CR; unknown or broken sequences are dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace door {

inline constexpr int kEscTimeoutMs = 100;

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
  void feed(std::uint8_t byte);
  void elapse(std::int64_t ms);  // time passed since the last feed or elapse
  std::optional<Key> pop();
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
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
  void push_char(std::uint8_t ch) { keys_.push_back({KeyCode::Char, static_cast<char>(ch)}); }
  void push(KeyCode code) { keys_.push_back({code, 0}); }

  std::deque<Key> keys_;
  State state_ = State::Ground;
  std::string params_;
  std::int64_t quiet_ms_ = 0;
  bool after_cr_ = false;
  bool is_utf8_ = false;
  char32_t code_point_ = 0;
  int utf8_left_ = 0;
};

}  // namespace door
