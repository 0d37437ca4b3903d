// The help viewer: finds a topic ("~NAME" CR LF) in online.hlp and shows its text a page at a time
// in a red window, wrapping long lines at blanks. The file is opened for the search and again for
// every page, and each row is read from the file position remembered after the last blank or line
// end that fitted, so a word that did not fit is read again at the start of the next row. While the
// play is on, the post-time clock and the crowd keep running under the window, and post time closes
// it.
#include "screen/help.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "common/timing.h"
#include "door.h"
#include "screen/clock_input.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kHelpFile[] = "online.hlp";

// The first-time topics in FirstHelp's order, which is the order of their bits in NewbieHelp.
constexpr HelpPage kFirstHelp[] = {
    {"FIRST HELP", 10, 5, 60, 16},       {"FIRST BETTING MENU", 8, 13, 48, 22},
    {"FIRST BET", 26, 6, 56, 12},        {"FIRST CLOCK", 30, 1, 70, 7},
    {"FIRST VIEW FORM", 10, 18, 40, 23}, {"FIRST VIEW HORSE", 12, 15, 42, 20},
};
static_assert(std::size(kFirstHelp) == static_cast<std::size_t>(FirstHelp::ViewHorse) + 1);
constexpr std::uint8_t kHelpColour = 0x4F;
constexpr std::uint8_t kPromptColour = 0xCE;

// The help file opened for one search or one page, read a character at a time with its offset kept.
class HelpFile {
 public:
  HelpFile() : stream_(ExclusiveFileOpen(kHelpFile, "rb", &handle_)) {
    if (stream_ == nullptr) {
      FileError(5, kHelpFile, "Help");
    }
  }
  ~HelpFile() { ExclusiveFileClose(stream_, handle_); }
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  bool is_open() const { return stream_ != nullptr; }
  long position() const { return position_; }  // offset of the next character to read
  void seek(long offset) {
    std::fseek(stream_, offset, SEEK_SET);
    position_ = offset;
  }
  int get() {
    const int c = std::fgetc(stream_);
    if (c != EOF) {
      ++position_;
    }
    return c;
  }

 private:
  int handle_ = -1;
  std::FILE* stream_;
  long position_ = 0;
};

// Offset of the first character of the topic's text, or -1 when the topic is missing. After a
// difference the scan goes on from the character after the one that differed.
long find_topic(HelpFile& file, const char* name) {
  for (int c = file.get(); c != EOF; c = file.get()) {
    if (c != '~') {
      continue;
    }
    bool matched = true;
    for (const char* p = name; *p != '\0'; ++p) {
      c = file.get();
      if (c != static_cast<unsigned char>(*p)) {
        matched = false;
        break;
      }
    }
    if (matched && (c = file.get()) == '\r' && (c = file.get()) == '\n') {
      return file.position();
    }
    if (c == EOF) {
      break;
    }
  }
  return -1;
}

// Where the viewer stands in the topic between rows and pages.
struct Reading {
  long next_row = 0;      // file offset where the next row starts
  int lookahead = 0;      // the character read last
  bool finished = false;  // the topic's end was reached
};

// Builds one row of width characters from the file and returns it.
std::string build_row(HelpFile& file, Reading& at, int width) {
  std::string line(static_cast<std::size_t>(width), ' ');
  file.seek(at.next_row);
  int c = file.get();
  int i = 0;
  int last_blank = 0;
  bool moved_on = false;
  while (i < width && !at.finished) {
    if (c == '\r') {
      c = file.get();
    } else if (c == '\n' || c == '~' || c == EOF) {
      at.finished = c != '\n';
      last_blank = i;
      at.next_row = file.position();
      moved_on = true;
      if (!at.finished) {
        c = file.get();
      }
      break;
    } else {
      line[static_cast<std::size_t>(i)] = c == 0 ? ' ' : static_cast<char>(c);
      if (c == ' ') {
        last_blank = i;
        at.next_row = file.position();
        moved_on = true;
      }
      c = file.get();
    }
    ++i;
  }
  if (!moved_on && !at.finished) {
    // A word at least as wide as the row never fits after a break; cut it at the row's end instead
    // of showing the same blank row for ever.
    last_blank = width;
    at.next_row = c == EOF ? file.position() : file.position() - 1;
  }
  line.replace(static_cast<std::size_t>(last_blank),
               line.size() - static_cast<std::size_t>(last_blank),
               line.size() - static_cast<std::size_t>(last_blank), ' ');
  at.lookahead = c;
  return line;
}

// Waits for a key; in play the clock and the crowd run meanwhile and post time ends the wait.
void wait_for_key(std::uint8_t in_play_loop, Reading& at) {
  for (;;) {
    if (od_get_key(FALSE) != 0) {
      return;
    }
    if (in_play_loop != 0 && DayDat.ToPostTime > 0) {
      clock_running_tick(in_play_loop == 1 ? 1 : 0);
    } else if (in_play_loop != 0) {
      at.finished = true;
      return;
    } else {
      slice(1);
    }
  }
}

void show_topic(const char* help_header, std::uint8_t in_play_loop, int left, int top, int right,
                int bottom) {
  Reading at;
  {
    HelpFile file;
    if (!file.is_open()) {
      return;
    }
    at.next_row = find_topic(file, help_header);
  }
  const int width = right - left - 1;
  if (at.next_row < 0 || width < 1 || bottom - top < 2) {
    return;
  }
  for (;;) {
    {
      HelpFile file;
      if (!file.is_open()) {
        return;
      }
      for (int row = top + 1; row <= bottom - 1; ++row) {
        const std::string line = at.finished ? std::string(static_cast<std::size_t>(width), ' ')
                                             : build_row(file, at, width);
        od_set_cursor(row, left + 1);
        od_set_attrib(kHelpColour);
        od_disp_str(line.c_str());
      }
    }
    wait_for_key(in_play_loop, at);
    if (at.finished || at.lookahead == '~' || at.lookahead == EOF) {
      return;
    }
  }
}

}  // namespace

void Help(const char* help_header, std::uint8_t in_play_loop, std::int16_t left, std::int16_t top,
          std::int16_t right, std::int16_t bottom) {
  ODWindow* window = od_window_create(left, top, right, bottom, " HELP! ", kHelpColour, kHelpColour,
                                      kHelpColour, 0);
  od_set_attrib(kPromptColour);
  od_set_cursor(bottom, (right - left + 1) / 2 + left - 8);
  od_disp_str("[Press Any Key!]");
  show_topic(help_header, in_play_loop, left, top, right, bottom);
  if (window != nullptr) {
    od_window_remove(window);
  }
}

void show_help_pages(std::span<const HelpPage> pages, std::uint8_t in_play_loop) {
  for (const HelpPage& page : pages) {
    Help(page.topic, in_play_loop, page.left, page.top, page.right, page.bottom);
  }
}

void first_time_help(FirstHelp topic) {
  const auto bit = static_cast<std::uint8_t>(1U << static_cast<unsigned>(topic));
  if ((PDat.NewbieHelp & bit) != 0) {
    return;
  }
  show_help_pages({&kFirstHelp[static_cast<std::size_t>(topic)], 1}, 1);
  PDat.NewbieHelp |= bit;
}

}  // namespace game
