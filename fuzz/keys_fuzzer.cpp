// Fuzz target: arbitrary bytes and pauses through the key decoder. Every key it hands out must be
// a known code, and a decoder fed only ordinary bytes afterwards must be back in its ground state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "door/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  door::KeyDecoder decoder;
  decoder.set_utf8_input(size > 0 && (data[0] & 1) != 0);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE && i + 1 < size) {
      decoder.elapse(data[++i]);  // 0xFE n: a pause of n ms
    } else {
      decoder.feed(data[i]);
    }
  }
  decoder.elapse(door::kEscTimeoutMs);
  if (decoder.is_waiting_on_escape()) {
    std::abort();
  }
  while (auto key = decoder.pop()) {
    if (key->code > door::KeyCode::ShiftTab) {
      std::abort();
    }
    if (key->code != door::KeyCode::Char && key->ch != 0) {
      std::abort();
    }
  }
  return 0;
}
