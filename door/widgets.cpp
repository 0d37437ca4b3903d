// Boxes, windows, the answer prompt, the pop-up menu and the field editor. Windows save the cells
// under their rectangle and put them back on removal, so removing restores exactly what lay there.
// Every widget leaves the cursor and the current attribute as it found them.
#include "widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace door {
namespace {

constexpr std::uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217;
constexpr std::uint8_t kHorizontal = 196, kVertical = 179;
constexpr std::size_t kMaxFileBytes = 1 << 20;

Rect rect_from_api(int left, int top, int right, int bottom) {
  return {left - 1, top - 1, right - 1, bottom - 1};
}

bool is_frameable(const Rect& r) {
  return r.is_on_screen() && r.width() >= 2 && r.height() >= 2;
}

// Keeps the cursor and attribute of the program across a widget's drawing.
class CursorKeeper {
 public:
  explicit CursorKeeper(Screen& screen)
      : screen_(screen),
        row_(screen.cursor_row()),
        col_(screen.cursor_col()),
        attr_(screen.attr()) {}
  ~CursorKeeper() {
    screen_.set_cursor(row_, col_);
    screen_.set_attr(attr_);
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  Screen& screen_;
  int row_, col_;
  std::uint8_t attr_;
};

void draw_frame(Screen& screen, const Rect& r, std::uint8_t border, std::uint8_t inside) {
  screen.fill({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, {' ', inside});
  screen.fill({r.left + 1, r.top, r.right - 1, r.top}, {kHorizontal, border});
  screen.fill({r.left + 1, r.bottom, r.right - 1, r.bottom}, {kHorizontal, border});
  screen.fill({r.left, r.top + 1, r.left, r.bottom - 1}, {kVertical, border});
  screen.fill({r.right, r.top + 1, r.right, r.bottom - 1}, {kVertical, border});
  screen.fill({r.left, r.top, r.left, r.top}, {kTopLeft, border});
  screen.fill({r.right, r.top, r.right, r.top}, {kTopRight, border});
  screen.fill({r.left, r.bottom, r.left, r.bottom}, {kBottomLeft, border});
  screen.fill({r.right, r.bottom, r.right, r.bottom}, {kBottomRight, border});
}

// The title sits centred in the top border as given (callers bring their own blanks around it).
void draw_title(Screen& screen, const Rect& r, const char* title, std::uint8_t attr) {
  if (title == nullptr || *title == 0 || r.width() < 3) {
    return;
  }
  std::string text(title);
  text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(r.width() - 2)));
  const int start = r.left + (r.width() - static_cast<int>(text.size())) / 2;
  screen.put_text_at(r.top, start, text, attr);
}

}  // namespace

void draw_box(Session& s, int left, int top, int right, int bottom) {
  const Rect r = rect_from_api(left, top, right, bottom);
  if (!is_frameable(r)) {
    return;
  }
  Screen& screen = s.screen();
  CursorKeeper keep(screen);
  draw_frame(screen, r, screen.attr(), screen.attr());
}

ODWindow* window_create(Session& s, int left, int top, int right, int bottom, const char* title,
                        std::uint8_t border_col, std::uint8_t title_col, std::uint8_t inside_col) {
  const Rect r = rect_from_api(left, top, right, bottom);
  if (!is_frameable(r) || !(od_control.user_ansi || od_control.user_avatar)) {
    return nullptr;
  }
  Screen& screen = s.screen();
  CursorKeeper keep(screen);
  ODWindow* window = s.adopt_window(std::make_unique<ODWindow>(ODWindow{r, screen.save(r)}));
  draw_frame(screen, r, border_col, inside_col);
  draw_title(screen, r, title, title_col);
  return window;
}

bool window_remove(Session& s, ODWindow* window) {
  if (window == nullptr || !s.owns_window(window)) {
    return false;  // a stale or foreign handle
  }
  s.screen().restore(window->rect, window->saved);
  s.release_window(window);
  return true;
}

char get_answer(Session& s, const char* choices) {
  if (choices == nullptr || *choices == 0) {
    return 0;
  }
  while (true) {
    const char ch = s.get_char(true);
    if (ch == 0 && !s.transport().has_carrier()) {
      return choices[0];  // only while exiting
    }
    for (const char* c = choices; *c != 0; ++c) {
      if (std::toupper(static_cast<unsigned char>(*c)) ==
          std::toupper(static_cast<unsigned char>(ch))) {
        return *c;
      }
    }
  }
}

bool send_file(Session& s, const char* name) {
  if (name == nullptr || *name == 0) {
    return false;
  }
  // RIP and AVATAR files are never chosen: the screen model shows ANSI and plain text only.
  std::vector<std::string> candidates;
  const char* base = std::strrchr(name, '/');
  if (std::strchr(base != nullptr ? base : name, '.') != nullptr) {
    candidates.emplace_back(name);
  }
  std::string lower(name);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (od_control.user_ansi) {
    candidates.push_back(std::string(name) + ".ANS");
    candidates.push_back(lower + ".ans");
  }
  candidates.push_back(std::string(name) + ".ASC");
  candidates.push_back(lower + ".asc");
  for (const std::string& path : candidates) {
    std::optional<std::string> read = read_plain_file(path, kMaxFileBytes);
    if (!read) {
      continue;
    }
    std::string& bytes = *read;
    if (const auto eof = bytes.find('\x1a'); eof != std::string::npos) {
      bytes.resize(eof);  // SAUCE
    }
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Files written on Unix end their lines with LF alone; the screen wants CR LF.
      if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
        text.push_back('\r');
      }
      text.push_back(bytes[i]);
    }
    s.screen().write(text);
    s.flush();
    return true;
  }
  return false;
}

}  // namespace door
