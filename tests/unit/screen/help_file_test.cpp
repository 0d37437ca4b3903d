// The help file shipped in data/: every topic the program asks for is there exactly once, in the
// file's format, no word is too wide for the window the topic is shown in, and the topics a new
// caller meets first fit their window on one page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "screen/help.h"
#include "support/harness.h"

namespace {

struct Topic {
  const char* name;
  int left, top, right, bottom;
};

// Every topic with the window it is shown in.
constexpr Topic kTopics[] = {
    {"FIRST HELP", 10, 5, 60, 16},
    {"FIRST CLOCK", 30, 1, 70, 7},
    {"CURRENT RACE INFO", 3, 3, 70, 17},
    {"JOCKEYS AND ODDS", 40, 5, 70, 18},
    {"MONEY LINE", 33, 19, 79, 23},
    {"MAIN MENU LEFT", 29, 16, 60, 23},
    {"MAIN MENU RIGHT", 2, 14, 31, 23},
    {"FIRST BETTING MENU", 8, 13, 48, 22},
    {"BETTING INFO", 10, 3, 70, 19},
    {"FIRST BET", 26, 6, 56, 12},
    {"BETTING TYPES", 10, 3, 70, 22},
    {"BETTING WHEEL", 15, 7, 65, 22},
    {"FIRST VIEW FORM", 10, 18, 40, 23},
    {"FIRST VIEW HORSE", 12, 15, 42, 20},
    {"RACING FORM", 10, 9, 70, 19},
    {"RACING FORM DATE", 2, 10, 31, 14},
    {"RACING FORM DISTANCE", 11, 10, 44, 14},
    {"RACING FORM CONDITION", 14, 10, 54, 18},
    {"RACING FORM FINISH", 17, 10, 47, 15},
    {"RACING FORM LENGTHS", 19, 10, 68, 23},
    {"RACING FORM JOCKEY", 6, 10, 36, 15},
    {"RACING FORM TOP THREE", 19, 10, 47, 15},
    {"NEW WEEK", 10, 11, 70, 16},
    {"HORSE EDITOR", 10, 4, 70, 21},
    {"PLAYER EDITOR", 10, 5, 70, 19},
};

const std::filesystem::path kShippedHelp =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data" / "online.hlp";

std::string help_file() {
  const auto& path = kShippedHelp;
  std::string file;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      file.append(buffer, n);
    }
    std::fclose(in);
  }
  return file;
}

// The topic's text, from after its header's CR LF to the next "~" or the end of the file.
std::string topic_text(const std::string& file, const std::string& name) {
  const std::string header = "~" + name + "\r\n";
  const auto at = file.find(header);
  if (at == std::string::npos) {
    return {};
  }
  const auto start = at + header.size();
  const auto end = file.find('~', start);
  return file.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TEST(HelpFile, EveryLineEndsWithCrLf) {
  const std::string file = help_file();
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(file.substr(file.size() - 2), "\r\n");
  for (std::size_t k = 0; k < file.size(); ++k) {
    if (file[k] == '\n') {
      ASSERT_TRUE(k > 0 && file[k - 1] == '\r') << "bare LF at " << k;
    }
    if (file[k] == '\r') {
      ASSERT_TRUE(k + 1 < file.size() && file[k + 1] == '\n') << "bare CR at " << k;
    }
    ASSERT_NE(file[k], '\t') << "tab at " << k;
  }
}

TEST(HelpFile, EveryTopicOnceAndNothingElse) {
  const std::string file = help_file();
  std::size_t headers = 0;
  for (std::size_t at = file.find('~'); at != std::string::npos; at = file.find('~', at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, std::size(kTopics));
  for (const Topic& topic : kTopics) {
    const std::string header = "~" + std::string(topic.name) + "\r\n";
    const auto first = file.find(header);
    ASSERT_NE(first, std::string::npos) << topic.name;
    EXPECT_EQ(file.find(header, first + 1), std::string::npos) << topic.name;
    EXPECT_FALSE(topic_text(file, topic.name).empty()) << topic.name;
  }
}

// The viewer breaks rows at blanks only, and a row's CR takes a column before its LF is read, so a
// word of more than width - 2 characters can leave a row with nothing shown.
TEST(HelpFile, EveryWordFitsItsTopicWindow) {
  const std::string file = help_file();
  for (const Topic& topic : kTopics) {
    const int width = topic.right - topic.left - 1;
    const std::string text = topic_text(file, topic.name);
    std::size_t word = 0;
    for (const char c : text + " ") {
      if (c == ' ' || c == '\r' || c == '\n') {
        EXPECT_LE(word, static_cast<std::size_t>(width - 2)) << topic.name;
        word = 0;
      } else {
        ++word;
      }
    }
  }
}

// A first-visit window that needs a second page would take the caller's next key to turn it, so
// the first keys typed (a bet's amount) would vanish unseen. One key must close each of them, and
// by then the topic's last line has been shown.
TEST(HelpFile, FirstVisitTopicsFitOnePage) {
  const std::string file = help_file();
  for (const Topic& topic : kTopics) {
    const std::string name = topic.name;
    if (name.rfind("FIRST ", 0) != 0 && name != "NEW WEEK") {
      continue;
    }
    test::Harness h;
    std::filesystem::copy_file(kShippedHelp, "online.hlp");
    h.set_idle_limit_ms(60000);
    h.type_at(1000, " ");
    const int code = h.run([&] {
      game::Help(topic.name, 0, static_cast<std::int16_t>(topic.left),
                 static_cast<std::int16_t>(topic.top), static_cast<std::int16_t>(topic.right),
                 static_cast<std::int16_t>(topic.bottom));
    });
    EXPECT_EQ(code, -1) << name << " still waited for a key to turn its page";
    std::string text = topic_text(file, name);
    text.erase(text.find_last_not_of("\r\n") + 1);
    const std::string last_line = text.substr(text.rfind('\n') + 1);
    EXPECT_NE(h.wire().find(last_line), std::string::npos) << name << ": " << last_line;
  }
}
