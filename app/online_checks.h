// The players online, as the data check sees them: whose files in temp/ are neither judged nor
// mended while they play, and the hold a repair takes on one player's name while it mends his
// files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_items.h"
#include "door.h"

namespace app {

struct OnlinePlayer {
  std::string name;
  std::uint32_t record = 0;  // his record in player.dat as a login finds it; 0 for none yet
  int node = 0;
  std::int64_t since_s = 0;
  bool is_playing = true;  // false: another editor or repair holds his name for a moment
};
// Everyone another process holds the name of now, with the records the bytes of player.dat give.
std::vector<OnlinePlayer> online_players(std::string_view players);
std::string online_reason(const OnlinePlayer& player);  // "Amy is playing (node 2, since 14:03)"
// The LEFT line that stands for an online player's files in temp/ (day_path: temp/<record>.dat).
CheckItem left_player_files(const OnlinePlayer& player, const std::string& day_path);
bool anyone_playing();  // a caller's session holds a name now
// Held while a repair mends one player's files in temp/: his name, as maintenance. When it cannot
// be held (he plays), left says why and nothing may be mended.
struct MendGuard {
  door::PlayerHold hold;
  std::string left;
};
MendGuard guard_mend(const CheckItem& item);
// A partial record set aside at the end of player.dat: the files of its number go to the backup
// too (backup_dir/temp/<record>.<ext>.bad), since the next new player gets that number. Returns
// what to add to the mend's sentence.
std::string set_aside_files_of_lost_record(std::uint32_t record, const std::string& backup_dir);
// The LEFT line of a player whose files a broken-off change (his journal) is still to complete.
std::optional<CheckItem> left_for_journal(std::uint32_t record, const std::string& day_path);

}  // namespace app
