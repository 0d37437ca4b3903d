// Faults and kills for the door's file calls, shared by the unit and the reliability tests: a plan
// that says which fault each step meets, and kill points, which run an operation in a child process
// killed with SIGKILL just before its first, second, third, ... call to the file system, until a
// run gets to the end, so that a test can look at what every kill left.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "door.h"

namespace test {

// A plan for the door's file calls, installed for as long as it lives: before each step, rule says
// which fault the step meets (door::FileFault::None lets it run).
class FaultPlan : public door::FileFaults {
 public:
  using Rule = std::function<door::FileFault(door::FileStep step, const std::string& path)>;
  explicit FaultPlan(Rule rule) : rule_(std::move(rule)) { door::set_file_faults(this); }
  ~FaultPlan() override { door::set_file_faults(nullptr); }
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;
  door::FileFault before(door::FileStep step, const char* path) override {
    ++steps_;
    return rule_(step, path);
  }
  long steps() const { return steps_; }  // steps seen so far

 private:
  Rule rule_;
  long steps_ = 0;
};

// Runs op in a child process that is killed with SIGKILL just before its k-th call to the file
// system (counted from 1). False when op finished before it made that many calls.
inline bool killed_at_step(long k, const std::function<void()>& op) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    long calls = 0;
    FaultPlan plan([k, &calls](door::FileStep, const std::string&) {
      if (++calls == k) {
        kill(getpid(), SIGKILL);
      }
      return door::FileFault::None;
    });
    op();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs prepare, then op killed just before its k-th file call, for k = 1, 2, ... until op finishes
// before it makes k calls; after each kill, after_kill(k) looks at what the kill left (in this
// process, on the files the child left). Returns the number of kill points, the runs killed.
inline long kill_at_every_step(const std::function<void()>& prepare,
                               const std::function<void()>& op,
                               const std::function<void(long k)>& after_kill) {
  long points = 0;
  for (long k = 1;; ++k) {
    prepare();
    if (!killed_at_step(k, op)) {
      return points;
    }
    ++points;
    after_kill(k);
  }
}

}  // namespace test
