// Processor use of the idle loop od_get_key(FALSE) + od_sleep(138) on the real clock and the real
// local console transport (standard input is a pipe kept open, output goes to /dev/null), measured
// with getrusage over a wall-clock span (default 10 s; first argument in seconds).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "door.h"

namespace {

double cpu_seconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  int keys[2];
  if (pipe(keys) != 0) {
    return 2;
  }
  dup2(keys[0], STDIN_FILENO);
  const int report = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);

  od_control.od_force_local = true;
  od_control.od_logfile_disable = true;
  od_control.od_inactivity = 0;
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Bench");
  return door::run_session([seconds, report] {
           od_init();
           od_printf("Post time: ");
           const std::int64_t start_ms = door::monotonic_now_ms();
           const double start_cpu = cpu_seconds();
           long passes = 0;
           while (door::monotonic_now_ms() - start_ms < static_cast<std::int64_t>(seconds * 1000)) {
             od_get_key(FALSE);
             od_sleep(138);
             od_set_cursor(1, 12);
             od_printf("%3ld", passes % 240);  // the post-time clock ticking, as when betting
             ++passes;
           }
           const double cpu = cpu_seconds() - start_cpu;
           const double wall = static_cast<double>(door::monotonic_now_ms() - start_ms) / 1000.0;
           dprintf(report,
                   "idle loop: %ld passes in %.2f s wall, %.4f s CPU = %.3f %% of one core\n",
                   passes, wall, cpu, 100.0 * cpu / wall);
         })
      .errorlevel;
}
