// A stand-in BBS for the reliability tests: it writes a drop file into a node directory, starts the
// real tt_dos on the caller's line (a connected socket with DOOR32.SYS, or a pseudo-terminal with
// DOOR.SYS), plays the telnet client on the socket, and reads the door's screen through libvterm.
// Every wait has a deadline in real time, so a hung door fails the test instead of hanging it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/pty_terminal.h"

namespace bbs_test {

enum class LineKind { Socket, Stdio };

// Makes dir a data directory the game can start in: horse.dat, online.hlp and a door.cfg.
void prepare_data_dir(const std::filesystem::path& dir);

class BbsCaller {
 public:
  // Writes the drop file for node and starts tt_dos in dir for user.
  BbsCaller(const std::filesystem::path& dir, const std::string& user, LineKind kind, int node);
  ~BbsCaller();
  BbsCaller(const BbsCaller&) = delete;
  BbsCaller& operator=(const BbsCaller&) = delete;

  // Reads until the screen shows text, the door ends or deadline_ms pass; true when it showed.
  bool wait_for(std::string_view text, int deadline_ms = 10000);
  bool shows(std::string_view text) const;
  void type(std::string_view bytes);  // as the caller's keys (raw: telnet bytes included)
  // Answers the door's screens (key prompts, the quit question) until it quits; true when it ended.
  bool play_and_quit(int deadline_ms = 20000);
  void hang_up();  // the caller's connection drops
  // Waits for the door to end: its exit code, or -1 at the deadline (the door is then killed).
  int wait_exit(int deadline_ms);

  std::string screen_text() const;                   // 25 rows joined by newlines
  const std::string& wire() const { return wire_; }  // every byte the door sent, as sent
  bool saw_telnet_command() const { return saw_command_; }

 private:
  bool pump(int timeout_ms);          // reads what the door sent; false on end or timeout
  void take(std::string_view bytes);  // telnet layer (socket) and the terminal

  LineKind kind_;
  pty_test::ChildProcess child_;
  int fd_ = -1;  // our end of the caller's line
  std::string wire_;
  int telnet_state_ = 0;
  bool saw_command_ = false;
  pty_test::VirtualScreen screen_{false};
};

// Reads the 4-byte clock of a day file (temp/<record>.dat): ToPostTime.
std::int32_t day_file_post_time(const std::filesystem::path& day_file);

}  // namespace bbs_test
