// The key decoder's state machine. Ground handles single bytes; Escape waits for '[' or 'O' (or the
// time-out that makes it a lone ESC); Csi and Ss3 collect a sequence and look it up in a small
// table.
#include "keys.h"

#include <algorithm>
#include <cstddef>

#include "cp437.h"

namespace door {
namespace {

constexpr std::size_t kMaxSequence = 16;

struct TildeKey {
  const char* params;
  KeyCode code;
};
// ESC [ n ~ as sent by xterm, the Linux console, PuTTY and SyncTERM.
constexpr TildeKey kTildeKeys[] = {
    {"1", KeyCode::Home},   {"7", KeyCode::Home},     {"4", KeyCode::End},
    {"8", KeyCode::End},    {"2", KeyCode::Insert},   {"3", KeyCode::Delete},
    {"5", KeyCode::PageUp}, {"6", KeyCode::PageDown},
};

// Final bytes of ESC [ ... x and ESC O x that stand for keys.
std::optional<KeyCode> final_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return KeyCode::Up;
    case 'B':
      return KeyCode::Down;
    case 'C':
      return KeyCode::Right;
    case 'D':
      return KeyCode::Left;
    case 'H':
      return KeyCode::Home;
    case 'F':
    case 'K':  // SyncTERM and ANSI-BBS send ESC [ K for End
      return KeyCode::End;
    case 'Z':
      return KeyCode::ShiftTab;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  quiet_ms_ = 0;
  if (line_quiet_ms_ >= kBurstGapMs) {
    burst_start_ = keys_.size();
    if (is_flooded_) {
      is_flooded_ = false;
      state_ = State::Ground;  // whatever the flood left half-read is gone with it
      after_cr_ = false;
    }
  }
  line_quiet_ms_ = 0;
  if (is_flooded_) {
    return;
  }
  switch (state_) {
    case State::Ground:
      ground(byte);
      break;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else {
        // ESC followed by anything else: the ESC was a key of its own.
        push_char(27);
        state_ = State::Ground;
        ground(byte);
      }
      break;
    case State::Csi:
      csi(byte);
      break;
    case State::Ss3:
      ss3(byte);
      break;
    case State::Utf8:
      utf8(byte);
      break;
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  const bool was_after_cr = after_cr_;
  after_cr_ = false;
  if (was_after_cr && (byte == '\n' || byte == 0)) {
    return;
  }
  if (byte == 27) {
    state_ = State::Escape;
  } else if (byte == 127 || byte == 8) {
    push_char(8);
  } else if (byte == '\r') {
    push_char('\r');
    after_cr_ = true;
  } else if (byte == 0) {
    // NUL alone carries nothing.
  } else if (byte >= 0x80 && is_utf8_) {
    if ((byte & 0xE0) == 0xC0) {
      code_point_ = byte & 0x1F;
      utf8_left_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      code_point_ = byte & 0x0F;
      utf8_left_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      code_point_ = byte & 0x07;
      utf8_left_ = 3;
    } else {
      return;  // a stray continuation byte
    }
    state_ = State::Utf8;
  } else {
    push_char(byte);
  }
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;  // broken sequence: drop it and take the byte afresh
    ground(byte);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--utf8_left_ > 0) {
    return;
  }
  state_ = State::Ground;
  const int cp437 = cp437_from_unicode(code_point_);
  if (cp437 >= 0) {
    push_char(static_cast<std::uint8_t>(cp437));
  }
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < kMaxSequence) {
      params_.push_back(static_cast<char>(byte));
    }
    return;
  }
  state_ = State::Ground;
  if (byte < 0x20 || byte > 0x7E) {
    ground(byte);  // broken sequence: drop it, keep the byte that broke it
    return;
  }
  if (byte == '~') {
    const std::string first = params_.substr(0, params_.find(';'));
    for (const TildeKey& k : kTildeKeys) {
      if (first == k.params) {
        push(k.code);
        return;
      }
    }
    return;
  }
  if (const auto code = final_key(byte)) {
    push(*code);
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  state_ = State::Ground;
  if (byte < 0x20 || byte > 0x7E) {
    ground(byte);
    return;
  }
  if (byte == 'K') {
    return;  // not End in SS3 form
  }
  if (const auto code = final_key(byte)) {
    push(*code);
  }
}

void KeyDecoder::push(Key key) {
  if (is_flooded_) {
    return;
  }
  if (keys_.size() >= kTypeAheadKeys) {
    start_flood();
    return;
  }
  keys_.push_back(key);
}

void KeyDecoder::start_flood() {
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(burst_start_), keys_.end());
  is_flooded_ = true;
  state_ = State::Ground;
  ++floods_;
}

void KeyDecoder::elapse(std::int64_t ms) {
  line_quiet_ms_ = std::min(line_quiet_ms_ + std::max<std::int64_t>(ms, 0), kBurstGapMs);
  if (state_ == State::Ground) {
    return;
  }
  quiet_ms_ += ms;
  if (quiet_ms_ < kEscTimeoutMs) {
    return;
  }
  if (state_ == State::Escape) {
    push_char(27);  // nothing followed: a lone ESC
  }
  state_ = State::Ground;  // a sequence cut short is dropped
}

std::optional<Key> KeyDecoder::pop() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  const Key key = keys_.front();
  keys_.pop_front();
  if (burst_start_ > 0) {
    --burst_start_;
  }
  return key;
}

void KeyDecoder::clear() {
  keys_.clear();
  burst_start_ = 0;
  state_ = State::Ground;
  after_cr_ = false;
}

}  // namespace door
