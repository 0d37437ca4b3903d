// A small door built from the kit alone, for the end-to-end tests: local login, a line of text,
// a window over it, removed on a key, then the normal return of the program's body (or whatever end
// the test forces), all inside door::run_session as tt_dos runs. The session-end hook counts its
// calls in before_exit.txt; an object of the body writes unwound.txt as it is destroyed, with the
// count the hook had reached by then.
#include <cstdio>

#include "door.h"

namespace {

int count_in(const char* name);

void count_before_exit() {
  const int calls = count_in("before_exit.txt");
  if (std::FILE* f = std::fopen("before_exit.txt", "w")) {
    std::fprintf(f, "%d\n", calls + 1);
    std::fclose(f);
  }
  od_exit(7, FALSE);  // returns at once: exit processing is already running
}

int count_in(const char* name) {
  int calls = 0;
  if (std::FILE* f = std::fopen(name, "r")) {
    if (std::fscanf(f, "%d", &calls) != 1) {
      calls = 0;
    }
    std::fclose(f);
  }
  return calls;
}

// Destroyed only when the way out unwinds the body's frames.
struct Unwound {
  Unwound() = default;
  Unwound(const Unwound&) = delete;
  Unwound& operator=(const Unwound&) = delete;
  ~Unwound() {
    if (std::FILE* f = std::fopen("unwound.txt", "w")) {
      std::fprintf(f, "%d\n", count_in("before_exit.txt"));
      std::fclose(f);
    }
  }
};

// The demo itself, run as tt_dos runs its program.
void run_demo() {
  const Unwound unwound;
  od_control.od_force_local = true;
  od_control.od_before_exit = count_before_exit;
  od_init();
  od_set_attrib(0x07);
  od_clr_scr();
  od_printf("Hello, %s", od_control.user_name);
  od_set_attrib(0x1E);
  od_set_cursor(3, 1);
  od_disp_str("Background line under the window");
  ODWindow* window = od_window_create(5, 2, 40, 8, " Demo ", 0x1E, 0x1F, 0x17, 0);
  od_set_attrib(0x1F);
  od_set_cursor(4, 7);
  od_printf("Inside the window");
  od_set_attrib(0x0A);
  od_set_cursor(20, 1);
  od_printf("Press a key");
  od_get_key(TRUE);
  od_window_remove(window);
  od_set_cursor(21, 1);
  od_printf("Removed. Press a key");
  od_get_key(TRUE);
}

}  // namespace

int main() {
  return door::run_session(run_demo).errorlevel;
}
