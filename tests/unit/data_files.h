// Helpers of the data-file tests: whole files as bytes or as records, a save killed at a moment the
// test does not choose, and a second process that holds a file as another node would (the plan of
// faults for the file calls and the kill points are in support/file_faults.h).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door.h"
#include "support/file_faults.h"

namespace test {

// The whole file, or "" when it cannot be read.
inline std::string file_bytes(const char* name) {
  std::string bytes;
  if (std::FILE* in = std::fopen(name, "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      bytes.append(buffer, n);
    }
    std::fclose(in);
  }
  return bytes;
}

inline void write_file(const char* name, const std::string& bytes) {
  if (std::FILE* out = std::fopen(name, "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

// Replaces the file with the records as they lie in memory.
template <typename Record>
void write_records(const char* name, const std::vector<Record>& records) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (const Record& r : records) {
    out.write(reinterpret_cast<const char*>(&r), sizeof r);
  }
}

// Every whole record of the file, in order.
template <typename Record>
std::vector<Record> read_records(const char* name) {
  std::vector<Record> records;
  std::ifstream in(name, std::ios::binary);
  Record r;
  while (in.read(reinterpret_cast<char*>(&r), sizeof r)) {
    records.push_back(r);
  }
  return records;
}

// Forks a child that calls save(0), save(1), ... for ever, and kills it with SIGKILL once it has
// finished save(after): the kill lands somewhere inside a later save.
inline void kill_while_saving(int after, const std::function<void(int)>& save) {
  int progress[2];
  if (pipe(progress) != 0) {
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    for (int k = 0;; ++k) {
      save(k);
      if (k == after) {
        (void)!write(progress[1], "x", 1);
      }
    }
  }
  char byte = 0;
  (void)!read(progress[0], &byte, 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(progress[0]);
  close(progress[1]);
}

// What the holder process does once it holds the file and the waiter has started opening it.
enum class Release { Never, WhenOpened, ReplaceWhenOpened };

// A second process that holds name with an exclusive lock. With WhenOpened it lets go as soon as
// the waiter's open of the file shows up, so the waiter's first attempts find the file held; with
// ReplaceWhenOpened it first renames a new file with other contents over the name.
class Holder {
 public:
  Holder(const char* name, Release release) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int fd = ::open(name, O_RDWR);
      const int watch = inotify_init();
      inotify_add_watch(watch, name, IN_OPEN);
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) {
        _exit(1);
      }
      if (release == Release::Never) {
        pause();
      }
      char event[256];
      if (read(watch, event, sizeof event) <= 0) {
        _exit(1);
      }
      if (release == Release::ReplaceWhenOpened) {
        write_file("replacement.tmp", "new contents");
        std::filesystem::rename("replacement.tmp", name);
      }
      _exit(0);  // closing the descriptor lets go of the lock
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the holder did not take the lock";
    close(ready[0]);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  pid_t pid_ = -1;
};

// A second process playing as name: it holds the name as a session on another node would (node 7)
// until it is destroyed, which kills it, so the hold dies as a killed node's would.
class PlayerElsewhere {
 public:
  explicit PlayerElsewhere(const char* name, std::uint32_t record = 0,
                           door::HoldKind kind = door::HoldKind::Playing) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      od_control.od_node = 7;
      door::HoldResult result = door::HoldResult::Failed;
      door::PlayerHold hold = door::PlayerHold::take(name, kind, 0, &result);
      hold.note_record(record);
      if (result != door::HoldResult::Held || write(ready[1], "x", 1) != 1) {
        _exit(1);
      }
      for (;;) {
        pause();
      }
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the other node did not get hold of " << name;
    close(ready[0]);
  }
  ~PlayerElsewhere() { leave(); }
  PlayerElsewhere(const PlayerElsewhere&) = delete;
  PlayerElsewhere& operator=(const PlayerElsewhere&) = delete;
  void leave() {  // the other node's process is killed: its hold dies with it
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (timer_ > 0) {
      waitpid(timer_, nullptr, 0);
      timer_ = -1;
    }
  }
  // Leaves after ms of real time, without waiting for it.
  void leave_after_ms(int ms) {
    if (pid_ > 0 && (timer_ = fork()) == 0) {
      usleep(static_cast<useconds_t>(ms) * 1000);
      kill(pid_, SIGKILL);
      _exit(0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  pid_t timer_ = -1;
};

}  // namespace test
