// Sessions with no caller for the programs beside the door, and the two door services they share
// with it: the file-fault seam and the CP437 glyphs.
#include "cp437.h"
#include "door.h"
#include "session.h"
#include "transport_local.h"

namespace door {

SessionEnd run_without_caller(const std::function<void()>& body) {
  Session session(make_no_caller_line(), active_clock());
  Session* before = current_session();
  set_current_session(&session);
  const SessionEnd end = run_session(body);
  set_current_session(before);
  return end;
}

void append_cp437_utf8(std::string& out, unsigned char byte) {
  append_cp437_as_utf8(out, byte);
}

}  // namespace door
