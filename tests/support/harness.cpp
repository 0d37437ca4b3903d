// The harness builds a door session on a ScriptedTransport and a VirtualClock and installs it as
// the current session; run() hands the code under test to door::run_session, the same place main
// hands the program to, so a test sees every way out exactly as the program takes it. Keys
// scheduled "when the screen shows" a text are checked at every input poll the session makes.
#include "support/harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "door/clock.h"
#include "door/session.h"
#include "door/transport_scripted.h"

namespace test {
namespace {

// 2024-01-10 12:00:00 UTC, a Wednesday.
constexpr std::int64_t kStartCalendarS = 1704888000;

// Entries have no order among themselves: on_poll tests each one at each poll, fires it at the
// first poll whose screen holds text, and erases it, so it fires once. Several can fire in the
// same poll.
struct PendingWhen {
  std::string text;
  std::string bytes;
  std::function<void()> action;  // instead of bytes, when set
};

// Just the front entry of the queue is looked at. hangs_up chooses between dropping the line and
// typing bytes, and after_ms counts from the poll that takes the step, not from the step before
// it.
struct InTurn {
  std::string text;
  std::string bytes;
  bool hangs_up = false;
  std::int64_t after_ms = 0;
};

// clock is declared before session because members are destroyed in reverse order: the session and
// its transport both refer to the clock and must go first.
struct State {
  door::VirtualClock clock;
  door::ScriptedTransport* transport = nullptr;  // owned by session
  std::unique_ptr<door::Session> session;
  std::vector<PendingWhen> when;
  std::function<void()> observer;
  std::deque<InTurn> in_turn;
  std::function<void(const std::string&)> step_observer;
  std::int64_t idle_limit_ms = 24LL * 3600 * 1000;
  // No clock reading has been seen yet, so the first poll counts as a new time and starts the spin
  // count at 0.
  std::int64_t last_poll_ms = -1;
  long polls_at_same_time = 0;
  bool is_spinning = false;
  std::string idle_screen;  // the screen as the idle limit dropped the line, before any exit clears
};

// Polls of the line without the virtual clock moving: a loop this long never sleeps, which on a
// real line would burn a whole processor core.
constexpr long kSpinLimit = 100000;

// The poll hook is a plain function without arguments, so it reaches the harness through this
// pointer. It is set from the constructor to the destructor of Harness and null outside that.
State* state = nullptr;

// Takes a row and column from 1 and clips to the screen instead of failing: column 78 with length
// 5 gives the three cells 78 to 80, column -1 with length 5 gives cells 1 to 3, and a row off the
// screen gives an empty string.
std::string cell_text(int row, int column, int length) {
  std::string text;
  if (row < 1 || row > door::kScreenRows) {
    return text;
  }
  const door::Screen& screen = state->session->screen();
  for (int col = std::max(column, 1); col < column + length && col <= door::kScreenCols; ++col) {
    text.push_back(static_cast<char>(screen.at(row - 1, col - 1).ch));
  }
  return text;
}

// Searches row by row, so a text that runs over from one row to the next is not found. The
// comparison is on the stored CP437 bytes, and colours play no part.
bool screen_has(std::string_view text) {
  for (int row = 1; row <= door::kScreenRows; ++row) {
    if (cell_text(row, 1, door::kScreenCols).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The 25 rows as stored, one line each.
std::string dump_screen() {
  std::string dump;
  for (int row = 1; row <= door::kScreenRows; ++row) {
    dump += cell_text(row, 1, door::kScreenCols) + '\n';
  }
  return dump;
}

// Everything typed so far has been read by the game: nothing left on the line or in the decoder.
bool has_read_all_input() {
  const door::KeyDecoder& decoder = state->session->decoder();
  return !state->transport->has_pending_input() && decoder.empty() &&
         !decoder.is_waiting_on_escape();
}

// Takes at most one step per poll. The next step is looked at on a later poll, after the game has
// had a chance to read what this one typed.
void take_step_in_turn() {
  if (state->in_turn.empty() || !has_read_all_input() || !screen_has(state->in_turn.front().text)) {
    return;
  }
  // A reference into the queue, which is why pop_front comes last. Steps appended by the observer
  // leave it valid, since push_back on a deque does not move its elements.
  const InTurn& step = state->in_turn.front();
  if (state->step_observer) {
    state->step_observer(dump_screen());
  }
  // A step taken at 5000 ms with after_ms 300 is delivered at 5300 ms.
  const std::int64_t at_ms = state->clock.monotonic_now_ms() + step.after_ms;
  if (step.hangs_up) {
    state->transport->hang_up_at(at_ms);
  } else {
    state->transport->add_input(at_ms, step.bytes);
  }
  state->in_turn.pop_front();
}

// Runs at each input poll of the session. The order matters: the idle screen is saved first,
// scripted texts fire next, then the observer looks, and the step in turn comes last.
void on_poll() {
  // A dump holds at least its 25 newlines, so once saved it is not empty and later polls leave it
  // alone, even after an exit path has cleared the screen.
  if (state->transport->has_hit_idle_limit() && state->idle_screen.empty()) {
    state->idle_screen = dump_screen();
  }
  const std::int64_t now = state->clock.monotonic_now_ms();
  if (now != state->last_poll_ms) {
    state->last_poll_ms = now;
    // Polls at one clock reading are counted from 0, and the count starts over as soon as the
    // clock moves. Going past kSpinLimit drops the line once, so that the loop can end and run()
    // can report it.
    state->polls_at_same_time = 0;
  } else if (++state->polls_at_same_time > kSpinLimit && !state->is_spinning) {
    state->is_spinning = true;
    state->transport->hang_up_now();
  }
  auto& pending = state->when;
  std::vector<std::function<void()>> actions;  // run after the scan: they may add to pending
  for (auto it = pending.begin(); it != pending.end();) {
    if (screen_has(it->text)) {
      if (it->action) {
        // The function is moved out before the entry holding it is erased.
        actions.push_back(std::move(it->action));
      } else {
        state->transport->add_input(state->clock.monotonic_now_ms(), it->bytes);
      }
      // erase returns the entry after the removed one, so the iterator advances by itself only
      // when nothing was removed.
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  // An action that registers another text already on the screen sees it fire at the next poll,
  // because this poll's scan is over.
  for (const auto& action : actions) {
    action();
  }
  if (state->observer) {
    state->observer();
  }
  take_step_in_turn();
}

void open_session(std::string_view user_name) {
  od_control = ODControl{};
  // A name too long for the field is cut to leave room for the closing zero byte.
  const std::size_t n = std::min(user_name.size(), sizeof od_control.user_name - 1);
  std::memcpy(od_control.user_name, user_name.data(), n);
  od_control.user_name[n] = 0;
  od_control.od_force_local = true;
  od_control.od_inactivity = 0;
  od_control.od_inactive_warning = 0;
  od_control.user_timelimit = 0;
  od_control.user_ansi = true;
  od_control.od_logfile_disable = true;
  auto transport = std::make_unique<door::ScriptedTransport>(state->clock);
  // The session takes ownership below, so the plain pointer for scripting the line is kept before
  // the move.
  state->transport = transport.get();
  // The limit is held in State as well, so one set by a test carries over to the sessions that
  // new_session opens. The step observer also survives, as it is not cleared here.
  state->transport->set_idle_limit_ms(state->idle_limit_ms);
  state->when.clear();
  state->observer = nullptr;
  state->in_turn.clear();
  state->session = std::make_unique<door::Session>(std::move(transport), state->clock);
  state->session->set_poll_hook(on_poll);
  state->session->defer_opening();
  door::set_current_session(state->session.get());
}

}  // namespace

Harness::Harness(std::string_view user_name) {
  // Saved before the directory changes, for the destructor to return to.
  old_cwd_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "trott-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new TZ, so that local times agree with the UTC start time.
  tzset();
  state = new State;
  state->clock.set_calendar_s(kStartCalendarS);
  // The clock is installed before the session is opened, and open_session needs state to exist
  // already.
  door::set_active_clock(&state->clock);
  open_session(user_name);
}

Harness::~Harness() {
  // The global pointers to the session and clock are cleared before delete state destroys what
  // they point to.
  door::set_current_session(nullptr);
  door::set_active_clock(nullptr);
  delete state;
  state = nullptr;
  od_control = ODControl{};
  // The error_code forms are used so that a failed cleanup does not throw out of a destructor. The
  // old directory is made current again before the temporary one is removed.
  std::error_code ignored;
  std::filesystem::current_path(old_cwd_, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

void Harness::set_calendar_time(std::int64_t calendar_s) {
  state->clock.set_calendar_s(calendar_s);
}
std::int64_t Harness::calendar_time() const {
  return state->clock.calendar_now_s();
}
std::int64_t Harness::now_ms() const {
  return state->clock.monotonic_now_ms();
}

void Harness::type(std::string_view bytes) {
  state->transport->add_input(now_ms(), bytes);
}
void Harness::type_at(std::int64_t at_ms, std::string_view bytes) {
  state->transport->add_input(at_ms, bytes);
}
void Harness::type_when(std::string_view screen_text, std::string_view bytes) {
  // The empty function in the last place is what makes on_poll send the bytes.
  state->when.push_back({std::string(screen_text), std::string(bytes), {}});
}
void Harness::when_shown(std::string_view screen_text, std::function<void()> fn) {
  state->when.push_back({std::string(screen_text), {}, std::move(fn)});
}
void Harness::hang_up_at(std::int64_t at_ms) {
  state->transport->hang_up_at(at_ms);
}
void Harness::watch(std::function<void()> observer) {
  state->observer = std::move(observer);
}
void Harness::type_in_turn(std::string_view screen_text, std::string_view bytes,
                           std::int64_t after_ms) {
  state->in_turn.push_back({std::string(screen_text), std::string(bytes), false, after_ms});
}
void Harness::hang_up_in_turn(std::string_view screen_text, std::int64_t after_ms) {
  state->in_turn.push_back({std::string(screen_text), std::string(), true, after_ms});
}
void Harness::set_step_observer(std::function<void(const std::string& screen)> observer) {
  state->step_observer = std::move(observer);
}
std::size_t Harness::steps_left() const {
  return state->in_turn.size();
}
void Harness::set_real_sleeps(bool on) {
  state->clock.set_real_sleeps(on);
}

void Harness::set_idle_limit_ms(std::int64_t limit_ms) {
  // Kept for later sessions, then applied to the one already open.
  state->idle_limit_ms = limit_ms;
  state->transport->set_idle_limit_ms(limit_ms);
}

int Harness::run(const std::function<void()>& fn) {
  door::Session& session = *state->session;
  if (session.has_ended()) {
    session.reopen();
  }
  state->transport->note_activity();
  // Marks left by an earlier run are cleared, so a failure reported below belongs to this run.
  state->is_spinning = false;
  state->polls_at_same_time = 0;
  state->idle_screen.clear();
  const door::SessionEnd end = door::run_session(fn);
  const int result = end.body_returned ? -1 : end.errorlevel;
  // Reported after the session has unwound, and with ADD_FAILURE, which does not return, so the
  // caller still gets the result.
  if (state->transport->has_hit_idle_limit()) {
    ADD_FAILURE() << "the session was still waiting for input after " << state->idle_limit_ms
                  << " virtual ms without a key; screen:\n"
                  << (state->idle_screen.empty() ? screen_dump() : state->idle_screen);
  }
  if (state->is_spinning) {
    ADD_FAILURE() << "the code polled the line " << kSpinLimit
                  << " times without sleeping (a busy loop); screen:\n"
                  << screen_dump();
  }
  return result;
}

// The old session is closed unless it is already ending, and is detached as the current one before
// it is destroyed. open_session then drops the leftover script and the watch observer.
void Harness::new_session(std::string_view user_name) {
  if (!state->session->is_ending()) {
    state->session->close();
  }
  door::set_current_session(nullptr);
  state->session.reset();
  open_session(user_name);
}

const std::string& Harness::screen_at_idle_limit() const {
  return state->idle_screen;
}

std::string Harness::text_at(int row, int column, int length) const {
  return cell_text(row, column, length);
}

std::string Harness::row_text(int row) const {
  std::string text = cell_text(row, 1, door::kScreenCols);
  // Cuts spaces alone; a trailing cell that stores a zero byte stays in the text.
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

std::uint8_t Harness::attr_at(int row, int column) const {
  // Off the screen the answer is 0, which is also the value of a black on black cell.
  if (row < 1 || row > door::kScreenRows || column < 1 || column > door::kScreenCols) {
    return 0;
  }
  return state->session->screen().at(row - 1, column - 1).attr;
}

bool Harness::screen_shows(std::string_view text) const {
  return screen_has(text);
}

std::string Harness::screen_dump() const {
  std::string dump;
  for (int row = 1; row <= door::kScreenRows; ++row) {
    dump += row_text(row);
    dump += '\n';
  }
  return dump;
}

const std::string& Harness::wire() const {
  // Output still held by the session is sent first, so the bytes match what the program has drawn
  // up to now.
  state->session->flush();
  return state->transport->wire();
}
void Harness::clear_wire() {
  // Without this flush, output drawn before the call would turn up in the wire after it was
  // cleared.
  state->session->flush();
  state->transport->clear_wire();
}

}  // namespace test
