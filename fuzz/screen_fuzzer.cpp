// Fuzz target: arbitrary text (as in a file shown with od_send_file) through the screen model's
// ANSI interpreter, then the renderer. Nothing may write outside the grid; the cursor stays on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/renderer.h"
#include "door/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  door::Screen screen;
  door::Renderer renderer(size > 0 && (data[0] & 1) != 0 ? door::Charset::Utf8
                                                         : door::Charset::Cp437);
  std::string out;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start < text.size(); start += 64) {
    screen.write(text.substr(start, 64));
    renderer.flush(screen, out);
    if (screen.cursor_row() < 0 || screen.cursor_row() >= door::kScreenRows) {
      std::abort();
    }
    if (screen.cursor_col() < 0 || screen.cursor_col() >= door::kScreenCols) {
      std::abort();
    }
  }
  return 0;
}
