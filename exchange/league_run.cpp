// What every verb of tt_league shares: the run (config, key, state, log) and the three fates of an
// inbound file, each logged; the window of weeks and the clock a packet must fit; and the checked
// reading and the queuing of packets.
#include "league_run.h"

#include <algorithm>
#include <iostream>

#include "inbound.h"
#include "league_text.h"
#include "outbound.h"

namespace league {

namespace {

// A byte source that also writes every byte it hands out to a new file.
class CopyingSource final : public ByteSource {
 public:
  // Holds references only: the source and the new file must both outlive this object.
  CopyingSource(ByteSource& from, NewFile& to) : from_(from), to_(to) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override {
    const std::size_t n = from_.read(out, size);
    // Copies the n bytes really read, not the size asked for, so a short read adds no stale buffer
    // content.
    to_.write({reinterpret_cast<const char*>(out), n});
    return n;
  }

 private:
  ByteSource& from_;
  NewFile& to_;
};

}  // namespace

std::ostream& LeagueRun::say() const {
  // A stream without a buffer discards whatever is written to it, so callers need no test of
  // verbose.
  static std::ostream nowhere(nullptr);
  return verbose ? out : nowhere;
}

void LeagueRun::reject(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) {
  // Moved first, so that the log line can tell whether it worked. A file that could not be moved
  // stays in the inbound, and the run ends with the rejected exit code either way.
  const bool moved = move_to_bad(file, config.inbound);
  note(file.filename().string(), sender,
       "rejected: " + why + (moved ? "" : " (could not be moved to bad/)"));
  err << "tt_league: rejected " << printable(file.filename().string()) << ": " << why << "\n";
  exit_code = kExitRejected;
}

void LeagueRun::ignore(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) const {
  // Removed at once instead of through handled: nothing was accepted from this file, so no saved
  // state has to come first. The exit code is left alone, as a replay or a late packet is no
  // failure.
  remove_path(file);
  note(file.filename().string(), sender, "ignored: " + why);
}

bool LeagueRun::save_state() {
  // Keeps one week more than packets are taken for. With the current week at index 100, packets
  // may be for 99 to 101, while entries from 98 on are kept and 97 is dropped.
  state.forget_before(week_from_index(week_index(week()) - kWeeksBehind - 1));
  // What the state records must be on the disk before it: files written to be synced later.
  for (const std::filesystem::path* dir : {&spool, &config.outbound, &config.door_dir}) {
    // The three directories may lie on different file systems, so each gets its own sync.
    sync_file_system(*dir);
  }
  std::string error;
  if (!write_file(spool / "state", format_state(state), &error)) {
    err << "tt_league: cannot save the state: " << error << "\n";
    return false;
  }
  return true;
}

// Call this only after save_state returned true; removing the files earlier would lose accepted
// packets if the run died before the state was written. The list is cleared, so a second call does
// nothing.
void LeagueRun::remove_handled() {
  for (const std::filesystem::path& file : handled) {
    remove_path(file);
  }
  handled.clear();
}

std::string week_window_problem(const LeagueWeek& week, const LeagueWeek& now) {
  // With now at index 100, week 99 gives -1 and week 101 gives 1, both taken; 98 is old and 102
  // too far ahead.
  const std::int64_t offset = week_index(week) - week_index(now);
  if (offset > kWeeksAhead) {
    return "week " + format_week(week) + " is too far ahead";
  }
  if (offset < -kWeeksBehind) {
    return "week " + format_week(week) + " is an old week";
  }
  return "";
}

std::string clock_problem(std::int64_t created_s, std::int64_t now_s) {
  // Only a clock running ahead is refused: 10800 seconds still pass, 10801 do not. A packet built
  // long ago passes here, since lateness is judged by its week in week_window_problem.
  if (created_s - now_s > kClockSlackS) {
    return "built " + format_difference(created_s - now_s) +
           " ahead of this board's clock (more than 3 h): one of the two clocks is wrong";
  }
  return "";
}

// A file that cannot be opened comes back as a check with only the reason set. The caller must
// call finish() on keep, and should do so only for a sound result, because bytes are copied while
// they are still being checked.
PacketCheck check_packet_file(const std::filesystem::path& file, const KeyLookup& key_for,
                              Standings* standings, NewFile* keep) {
  PacketCheck failed;
  std::string why;
  const ReadOnlyFile opened = ReadOnlyFile::open(file, &why);
  if (!opened) {
    failed.reason = why;
    return failed;
  }
  FdSource source(opened.fd());
  if (keep == nullptr) {
    return check_packet(source, opened.size(), key_for, standings);
  }
  CopyingSource copying(source, *keep);
  return check_packet(copying, opened.size(), key_for, standings);
}

std::optional<PacketHeader> packet_header_of(const std::filesystem::path& file) {
  std::string why;
  const ReadOnlyFile opened = ReadOnlyFile::open(file, &why);
  // The reader gets the size less the signature, so at least one byte must come before it. The
  // signature itself is not verified here, which is why this serves our own files only.
  if (!opened || opened.size() <= kSignatureBytes) {
    return std::nullopt;
  }
  FdSource source(opened.fd());
  PacketReader reader(source, opened.size() - kSignatureBytes, 512, false);
  PacketHeader header;
  return reader.read_header(&header) ? std::optional<PacketHeader>(header) : std::nullopt;
}

std::string signed_packet(const PacketHeader& header, std::string_view body, const SecretKey& key) {
  std::string packet;
  append_header(packet, header);
  append_bytes(packet, body);
  // Signing comes last, once header and body are both in place; bytes changed afterwards would no
  // longer match the signature.
  sign_packet(packet, key);
  return packet;
}

// Each call uses up a sequence number in the state, so call it once for each packet and pass the
// same header on to the signing and queuing functions.
PacketHeader next_header(LeagueRun& run, PacketKind kind, const FtnAddress& to,
                         const LeagueWeek& week) {
  return {kind,
          run.config.address,
          to,
          week,
          run.state.next_sequence(run.now_s),
          run.now_s,
          run.config.league,
          run.config.bbs_name};
}

std::string scores_packet(const PacketHeader& header, const std::vector<ScoreEntry>& entries,
                          const SecretKey& key) {
  // The written count and the loop share this limit, so the count always matches the entries that
  // follow. Entries past the limit are cut from the end, so the order must be best first. No
  // entries give a valid body with count 0.
  const std::size_t count = std::min<std::size_t>(entries.size(), kMaxEntries);
  std::string body;
  append_u32(body, static_cast<std::uint32_t>(count));
  for (std::size_t k = 0; k < count; ++k) {
    append_score(body, entries[k].cents, entries[k].name);
  }
  return signed_packet(header, body, key);
}

std::string attach_written(const LeagueRun& run, const PacketHeader& header,
                           const std::string& file_name, Sync sync) {
  // Made absolute so that the queued path does not depend on the directory the run was started in.
  const std::filesystem::path ours = std::filesystem::absolute(run.out_dir());
  const auto replaces = [&](const std::filesystem::path& queued) {
    const auto h = packet_header_of(queued);
    // A queued file whose header cannot be read is replaced too. Otherwise kind and week must both
    // match: new scores for one week leave the scores of another week, and a join request,
    // waiting.
    return !h || (h->kind == header.kind && h->week == header.week);
  };
  std::string error;
  queue_attach(run.config.outbound, run.config.address.zone, header.to, ours / file_name, ours,
               replaces, &error, sync);
  return error;
}

// A failure does not touch the exit code; the caller has to act on the false result.
bool queue_written(LeagueRun& run, const PacketHeader& header, const std::string& file_name,
                   Sync sync) {
  const std::string error = attach_written(run, header, file_name, sync);
  if (error.empty()) {
    return true;
  }
  run.note(file_name, format_address(header.to), "not queued: " + error);
  run.err << "tt_league: " << error << "\n";
  return false;
}

bool queue_packet(LeagueRun& run, const PacketHeader& header, const std::string& packet,
                  std::string* file_name) {
  *file_name = packet_file_name(run.config.address, header.to, header.sequence);
  const std::filesystem::path path = run.out_dir() / *file_name;
  std::string error;
  // The packet is written before it is queued, so the outbound never names a file that was not
  // written. A failed write returns before the outbound is touched.
  if (!write_file(path, packet, &error)) {
    run.note(*file_name, format_address(header.to), "not queued: " + error);
    run.err << "tt_league: " << error << "\n";
    return false;
  }
  return queue_written(run, header, *file_name);
}

}  // namespace league
