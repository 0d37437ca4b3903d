// A node's verbs. send builds the board's scores for the current week (and, during the grace
// period after a week ends, that week's final scores again) from the closing figures and
// player.dat, signs them and queues them to the hub. receive checks every standings packet in the
// inbound (the hub's signature first, then the addresses, the league, the clock, the week and the
// sequence number), puts each week's standings into league.dat and writes the bulletins and the
// page for the board's current week. join asks the hub to take this board in.
#include "node_verbs.h"

#include <algorithm>
#include <iostream>

#include "inbound.h"
#include "player_scores.h"
#include "standings_files.h"

namespace league {

namespace {

constexpr std::size_t kWriteChunk = 64 * 1024;

// Writes the signed scores packet to path a chunk at a time, so it is never held whole.
bool write_scores(const std::filesystem::path& path, const PacketHeader& header,
                  const BoardScores& scores, const SecretKey& key, std::string* error) {
  NewFile file(path);
  StreamSigner signer;
  std::string chunk;
  append_header(chunk, header);
  append_u32(chunk, static_cast<std::uint32_t>(scores.entries.size()));
  const auto flush = [&] {
    signer.update(chunk);
    file.write(chunk);
    chunk.clear();
  };
  for (const CompactScore& e : scores.entries) {
    append_score(chunk, e.cents, e.name_view());
    if (chunk.size() >= kWriteChunk) {
      flush();
    }
  }
  flush();
  if (file.write(signer.finish(key)) && file.finish()) {
    return true;
  }
  *error = file.error();
  return false;
}

// Queues this board's scores for one week; false when they could not be read or queued.
bool send_week(LeagueRun& run, const LeagueWeek& week, const BoardScores& scores) {
  if (!scores.is_read) {
    run.note("-", format_address(run.config.address), "not sent: " + scores.error);
    run.err << "tt_league: " << scores.error << "\n";
    return false;
  }
  const PacketHeader header{PacketKind::Scores,
                            run.config.address,
                            run.config.hub->address,
                            week,
                            run.state.next_sequence(run.now_s),
                            run.now_s,
                            run.config.league,
                            run.config.bbs_name};
  const std::string name = packet_file_name(run.config.address, header.to, header.sequence);
  std::string error;
  if (!write_scores(run.out_dir() / name, header, scores, run.key, &error)) {
    run.note(name, format_address(header.to), "not queued: " + error);
    run.err << "tt_league: " << error << "\n";
    return false;
  }
  if (!queue_written(run, header, name)) {
    return false;
  }
  run.state.note_sent({run.now_s, header.to, week, header.sequence, name});
  const std::size_t sent = scores.entries.size();
  run.note(name, format_address(run.config.address),
           "queued: " + std::to_string(sent) + " players of week " + format_week(week) +
               ", sequence " + std::to_string(header.sequence) + ", to " +
               format_address(header.to));
  run.say() << "Queued " << name << " for the hub " << format_address(header.to) << ": " << sent
            << " players, week " << format_week(week) << "\n";
  if (scores.players > sent) {
    run.say() << "Only the best " << sent << " of " << scores.players << " players were sent\n";
  }
  if (scores.left_out > 0) {
    run.say() << scores.left_out << " player records were left out (unusable name or money)\n";
  }
  return true;
}

// The hub never heard from in a day of sending: its address in the config may be wrong.
void warn_of_a_silent_hub(LeagueRun& run) {
  if (run.state.first_sent_s == 0) {
    run.state.first_sent_s = run.now_s;
  }
  const PeerState* hub = run.state.find_peer(run.config.hub->address);
  if ((hub == nullptr || hub->heard_s == 0) && run.now_s - run.state.first_sent_s > 86400) {
    run.warn("nothing has come from the hub " + format_address(run.config.hub->address) +
             " since the first send on " + format_utc(run.state.first_sent_s) +
             " UTC; is the Hub address in " + run.config.stem +
             ".cfg right, and does the "
             "mailer reach it?");
  }
}

}  // namespace

int run_send(LeagueRun& run) {
  const OpenWeeks open = read_open_weeks(run.config.door_dir, run.now_s, kGraceS);
  bool sent = !open.has_last || send_week(run, open.last, open.final_scores);
  sent = send_week(run, open.week, open.current) && sent;
  warn_of_a_silent_hub(run);
  return sent ? kExitOk : kExitRejected;
}

int run_join(LeagueRun& run) {
  const PacketHeader header =
      next_header(run, PacketKind::Join, run.config.hub->address, run.week());
  std::string name;
  if (!queue_packet(run, header, signed_packet(header, run.key.public_key(), run.key), &name)) {
    return kExitRejected;
  }
  run.note(name, format_address(run.config.address),
           "queued: a request to join, to " + format_address(header.to));
  run.say() << "Queued a request to join " << run.config.league << " for the hub "
            << format_address(header.to) << "; its sysop approves it with: tt_league approve "
            << format_address(run.config.address) << "\n";
  return kExitOk;
}

}  // namespace league
