// The BBS's drop files: one pure parser per format from the file's bytes to a DropInfo, the search
// for the file (BBSDir, the current directory, then the directories in RA, QUICK, PCB and BBS;
// BBSDEV_DRP first when set), and applying the result to od_control. Password fields are never read
// into a DropInfo; the file's bytes are wiped once parsed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "door.h"

namespace door {

enum class DropFormat : std::uint8_t {
  Door32Sys,
  DoorSys,
  DorInfo,
  ChainTxt,
  SfDoorsDat,
  CallInfoBbs,
  ExitInfoBbs,
  BbsDevDrp,
  Custom,
};
const char* drop_format_name(DropFormat format);  // "DOOR32.SYS", ...; for the log

// Minutes of a call, as od_control.user_timelimit holds them: 0 means the BBS sets no limit.
inline constexpr int kNoTimeLimit = 0;
// Drop-file values at or above this mean "unlimited" (32767 and 32699 are the usual markers).
inline constexpr std::int64_t kUnlimitedMinutes = 32699;

// What a drop file says about the caller and the line. Optional fields were not in the file.
struct DropInfo {
  DropFormat format = DropFormat::DoorSys;
  std::string user_name;  // as written; apply_dropfile puts it in name case
  std::string user_handle;
  std::string user_location;
  std::string sysop_name;
  std::string system_name;
  std::string bbs_id;                 // DOOR32.SYS line 4: the BBS software
  int time_limit_min = kNoTimeLimit;  // already clamped by clamp_minutes_left
  std::optional<bool> ansi, avatar, rip, page_pausing, screen_clearing;
  std::optional<int> screen_length, security, node, port;
  std::optional<long> baud;
  bool is_local = false;  // the file marks the sysop at the console
  int comm_type = -1;     // DOOR32.SYS: 0 local, 1 serial, 2 telnet; -1 for other formats
  int comm_handle = -1;   // DOOR32.SYS: the inherited descriptor
};

// The time-left rule for every format (raw minutes, as read): nothing or garbage -> no limit; 0 or
// negative -> 1 minute (the caller is warned and the session ends at once, saving the game);
// kUnlimitedMinutes or more -> no limit; anything else as it is.
int clamp_minutes_left(std::optional<std::int64_t> minutes);

DropInfo parse_door32_sys(std::string_view text);
DropInfo parse_door_sys(std::string_view text);  // 31- and 52-line forms
DropInfo parse_dorinfo(std::string_view text);   // DORINFO1.DEF and DORINFOn.DEF
DropInfo parse_chain_txt(std::string_view text);
DropInfo parse_sfdoors_dat(std::string_view text);
DropInfo parse_callinfo_bbs(std::string_view text);
std::optional<DropInfo> parse_exitinfo_bbs(std::string_view bytes);  // nothing for an unknown size
DropInfo parse_bbsdev_drp(std::string_view text);
DropInfo parse_custom_dropfile(std::string_view text, const std::vector<CustomLine>& types);
// By format; nothing only for an EXITINFO.BBS of an unknown size.
std::optional<DropInfo> parse_dropfile(DropFormat format, std::string_view bytes,
                                       const std::vector<CustomLine>& custom_lines);

// DORINFOn.DEF's n for a node: 1-9, 10 -> 0, 11-36 -> A-Z; other nodes -> 1.
char dorinfo_digit(int node);

// Where to look, in order, and what to look for.
struct DropSearch {
  std::string bbs_dev_drp;        // the environment variable BBSDEV_DRP (a file path)
  std::vector<std::string> dirs;  // BBSDir (a directory or a drop file's path), ".", RA, ...
  int node = 0;
  std::string custom_file_name;  // CustomFileName, "" when none
};
DropSearch drop_search_for(const ODControl& control,
                           const std::function<const char*(const char*)>& getenv_fn);

struct FoundDropFile {
  std::filesystem::path path;
  DropFormat format;
  std::filesystem::path exitinfo;  // an EXITINFO.BBS beside a DORINFO file, read for extras
};
// The first directory holding a drop file wins; within it the custom file, else the newest file
// (stale files of other formats are left behind by other doors). File names match in any case.
std::optional<FoundDropFile> find_dropfile(const DropSearch& search);

// Reads and parses the file found (with EXITINFO.BBS extras for DORINFO); nothing when unreadable.
std::optional<DropInfo> read_dropfile(const FoundDropFile& found,
                                      const std::vector<CustomLine>& custom_lines);

// Puts the caller and the line into control; the player's name is the one choice picks. The node
// is taken only when control has none yet.
void apply_dropfile(const DropInfo& info, ODControl& control,
                    PlayerNameChoice choice = PlayerNameChoice::RealName);

}  // namespace door
