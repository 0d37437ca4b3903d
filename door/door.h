// The door kit: everything the game and the editors know of the caller's terminal, the keyboard,
// the BBS session and the clock. The od_* calls and od_control keep the classic door-kit names so
// that game code reads like its description; behind them one door::Session owns the screen model,
// renderer, key decoder, transport and clock. The first od_* call opens the session (configuration
// file, drop file, line or local console). Screen positions are (row, column) from 1; windows and
// boxes are given as left, top, right, bottom. Attributes are DOS bytes: low nibble foreground,
// bits 4-6 background, bit 7 blink.
// This is the kit's one public header, the face of the whole folder rather than of one file, so
// its blocks are implemented where their work is: the od_* calls in od_calls.cpp (the
// configuration-file reader in config.cpp), the clock in clock.cpp, run_session and the log in
// session.cpp, printable in text_fields.cpp, data files in data_file.cpp, holds on players in
// player_hold.cpp, work with no caller in no_caller.cpp (its file-fault seam with the data files)
// and the data check's questions in session.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr bool TRUE = true;
inline constexpr bool FALSE = false;

// A saved screen rectangle with its frame; returned by od_window_create, given back to
// od_window_remove.
struct ODWindow;

// Character set sent to the caller.
enum class ODCharset : std::uint8_t {
  Auto,   // local console: the locale's (UTF-8 when it says so); remote callers: CP437
  Cp437,  // raw code-page-437 bytes (SyncTERM, NetRunner, fTelnet)
  Utf8,   // CP437 glyphs translated to UTF-8
};

// How the caller is connected; chosen at session start from the drop file and the command line.
enum class ODLine : std::uint8_t {
  Local,   // the sysop's console only
  Stdio,   // the BBS redirected the caller to standard input and output (no telnet processing)
  Socket,  // an inherited TCP socket with telnet processing (DOOR32.SYS comm type 2)
  Serial,  // an inherited handle used as a serial line (DOOR32.SYS comm type 1)
};

// Why the session ended; written to the log.
enum class ODEndReason : std::uint8_t {
  Normal,       // od_exit, or the program's body returning
  CarrierLost,  // EOF, EPIPE, ECONNRESET or SIGHUP on the line
  TimeLimit,    // the caller's time ran out
  Inactivity,   // no key for od_inactivity seconds
  Signal,       // SIGINT or SIGTERM
};

// The kit's control record. Fields are grouped by who sets them; all have the kit's defaults until
// then.
struct ODControl {
  // --- Set by the program before the session opens, or right after.
  void (*od_config_file)() = nullptr;  // the configuration-file reader; called once at session open
  const char* od_config_filename = nullptr;  // configuration file path; nullptr means "door.cfg"
  void (*od_config_function)(char* keyword, char* options) = nullptr;  // unknown-keyword callback
  bool od_force_local = false;         // run on the local console only, no drop file
  int od_inactivity = 200;             // seconds without a key before the session ends; 0 = never
  int od_inactive_warning = 30;        // seconds of warning before that; 0 = no warning
  bool od_status_on = true;            // whether the sysop may switch the status line on
  void (*od_before_exit)() = nullptr;  // called once at the start of exit processing
  std::uint8_t od_menu_title_col = 0x74;  // pop-up menu colours
  std::uint8_t od_menu_border_col = 0x70;
  std::uint8_t od_menu_text_col = 0x70;
  std::uint8_t od_menu_key_col = 0x7f;
  std::uint8_t od_menu_highlight_col = 0x07;
  std::uint8_t od_menu_highkey_col = 0x0f;

  // --- Set by the door configuration file.
  int od_node = 0;                // BBS node number (the environment variable TASK wins)
  char info_path[80] = "";        // directory of the BBS's drop file
  char od_door_dir[80] = "";      // directory to change to once the session is open
  char od_logfile_name[80] = "";  // the kit's log file; empty = "door.log"
  bool od_logfile_disable = false;
  int od_pagestartmin = 0;  // paging hours in minutes after midnight
  int od_pageendmin = 1440;
  int od_maxtime = 0;  // most minutes a caller may stay; 0 = no limit of ours
  char sysop_name[40] = "";
  char system_name[40] = "";
  bool od_swapping_disable = false;
  char od_swapping_path[80] = "";
  bool od_swapping_noems = false;
  std::int32_t od_locked_bps = 0;      // fixed serial speed; 0 = none
  int od_serial_port = -1;             // serial port from the configuration file; -1 = none
  char od_custom_file_name[80] = "";   // custom drop file named by CustomFileName
  int od_page_len = 15;                // seconds a page to the sysop lasts
  std::uint8_t od_chat_color1 = 0x0c;  // sysop's chat colour
  std::uint8_t od_chat_color2 = 0x0b;  // caller's chat colour
  std::uint8_t od_list_title_col = 0x0f;
  std::uint8_t od_list_name_col = 0x0e;
  std::uint8_t od_list_size_col = 0x0d;
  std::uint8_t od_list_comment_col = 0x03;
  std::uint8_t od_list_offline_col = 0x04;
  char od_personality[33] = "";
  bool od_no_fossil = false;
  unsigned od_com_address = 0;
  int od_com_irq = 0;
  int od_com_rx_buf = 256;
  int od_com_tx_buf = 256;
  std::uint8_t od_continue_col = 0x0f;
  bool od_com_no_fifo = false;
  int od_com_fifo_trigger = 4;
  char od_disable_dtr[40] = "~+++~  AT&D0|  ATO|";
  bool od_page_pausing = true;
  ODCharset od_charset = ODCharset::Auto;  // extension keyword "Charset": CP437, UTF8 or Auto
  char od_home_page[79] =
      "";  // extension keyword "HomePage": the callers' home-page line; "" = none

  // --- The caller, from the BBS's drop file (or the operator in local mode).
  char user_name[36] = "";  // the caller's name; the player's key
  char user_handle[36] = "";
  char user_location[26] = "";
  int user_timelimit = 0;  // minutes left for this call
  bool user_ansi = true;
  bool user_avatar = false;
  bool user_rip = false;
  int user_screen_length = 24;
  int user_security = 0;
  std::uint8_t user_attribute = 0;  // bit 1: screen clearing
  long baud = 0;                    // connection speed; 0 = local
  int port = 0;                     // serial port, 0 = first
  ODLine od_line = ODLine::Local;   // how the caller is connected
  int od_line_handle = -1;          // inherited socket or serial descriptor, -1 = none
};

extern ODControl od_control;

// --- Session.
void od_init();  // opens the session if no earlier call has
// Runs od_before_exit once, restores the terminal and unwinds to door::run_session, which ends the
// program with errorlevel. Returns at once when exit processing is already running.
void od_exit(int errorlevel, bool term_call);
void od_kernel();                          // services line, carrier, time limit and keys once
void od_sleep(std::int32_t milliseconds);  // sleeps while servicing the line; 0 yields once
void od_set_statusline(int setting);       // 8 = no status line (the only setting used)
// The kit's door configuration-file reader; main stores it in od_control.od_config_file.
void od_read_config_file();

// --- Output at the cursor in the current colour.
void od_clr_scr();                                     // clears the screen and homes the cursor
void od_disp_emu(const char* text, bool remote_echo);  // text with terminal codes; "\f" clears
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void od_disp_str(const char* text);
void od_putch(char ch);
void od_repeat(char ch, std::uint8_t count);  // count 0 writes nothing
void od_set_cursor(int row, int column);
void od_clr_line();  // clears from the cursor to the end of the line
void od_set_attrib(int attribute);
void od_set_color(int foreground, int background);
void od_draw_box(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);
// Saves the rectangle and draws a framed window with the title centred in its top border.
// Returns nullptr for a bad rectangle or a caller without ANSI or AVATAR graphics.
ODWindow* od_window_create(int left, int top, int right, int bottom, const char* title,
                           std::uint8_t border_col, std::uint8_t title_col, std::uint8_t inside_col,
                           int reserved);
bool od_window_remove(ODWindow* window);  // restores what lay under the window and frees it
bool od_send_file(const char* name);      // shows name.ANS (ANSI callers) or name.ASC

// --- Input. Keys typed on the local console and on the line are merged.
char od_get_key(bool wait);  // FALSE: 0 at once when no key waits
char od_get_answer(
    const char* choices);   // waits for one of choices, case ignored; returns it as listed
void od_clear_keybuffer();  // discards keys typed ahead

// Pop-up menu flags and od_edit_str flags and results.
inline constexpr unsigned MENU_ALLOW_CANCEL = 0x0001;  // ESC returns 0
inline constexpr unsigned EDIT_FLAG_FIELD_MODE =
    0x0002;  // arrows/Tab leave the field (results 3, 4)
inline constexpr unsigned EDIT_FLAG_EDIT_STRING = 0x0004;   // start from the buffer's contents
inline constexpr unsigned EDIT_FLAG_ALLOW_CANCEL = 0x0020;  // ESC cancels and restores the contents
inline constexpr unsigned EDIT_FLAG_AUTO_DELETE =
    0x0100;  // the first key typed replaces the contents
inline constexpr int EDIT_RETURN_CANCEL = 1;
inline constexpr int EDIT_RETURN_ACCEPT = 2;
inline constexpr int EDIT_RETURN_PREVIOUS = 3;
inline constexpr int EDIT_RETURN_NEXT = 4;

// A framed menu of items separated by '|', '^' before each hot key, at (left, top). Returns the
// 1-based item chosen, 0 on ESC when flags has MENU_ALLOW_CANCEL, -1 on error.
int od_popup_menu(const char* title, const char* items, int left, int top, int level,
                  unsigned flags);
// A one-line field editor on buffer (format: '*' any character, '#' a digit, 'text' a literal).
// Returns one of the EDIT_RETURN_* values.
int od_edit_str(char* buffer, const char* format, int row, int column, std::uint8_t normal_colour,
                std::uint8_t highlight_colour, char blank, unsigned flags);

// --- The clock: the program's only source of calendar time, monotonic time and local-time
// conversion.
namespace door {

// Broken-down local time, as the calendar shows it.
struct LocalTime {
  int year = 1970;  // e.g. 1996
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
  int yearday = 0;  // 0..365
};

std::int64_t calendar_now_s();                // seconds since 1970-01-01 00:00:00 UTC
std::int64_t monotonic_now_ms();              // never goes backwards
LocalTime to_local(std::int64_t calendar_s);  // local time of a calendar time
std::int64_t from_local(
    const LocalTime& local);  // calendar time of a local time; fields may overflow
                              // (day 0, month 13) and are normalised, DST decided
                              // by the zone; -1 when it cannot be represented
// strftime on the local time of calendar_s into out (size bytes); returns the length written.
std::size_t format_local(char* out, std::size_t size, const char* format, std::int64_t calendar_s);

// Writes a line to the kit's log file (never to the caller's screen), without its control bytes.
// Does nothing when logging is off.
void log_line(const char* text);

// Text from outside (a caller's name, a BBS's) as it may be shown to others or written to a text
// file: without its control bytes (0x00-0x1F, 0x7F), so that it cannot move the cursor, clear or
// recolour another caller's screen, or break a line; code page 437 letters are kept.
std::string printable(std::string_view text);

// --- Running a door program. A program hands its whole body to run_session, which is the one place
// a session ends: od_exit, a lost carrier, the time limit, inactivity and the ending signals each
// run exit processing where they happen (od_before_exit once, terminal restored) and then unwind
// to here, so every object on the way releases what it holds. A body that returns ends the session
// as od_exit(0) would. main returns the errorlevel; the test harness calls the same function.

// How a run of the body ended.
struct SessionEnd {
  int errorlevel = 0;  // the program's exit code
  ODEndReason reason = ODEndReason::Normal;
  bool body_returned = false;  // the body returned rather than ending the session itself
};
SessionEnd run_session(const std::function<void()>& body);  // see above

}  // namespace door

// --- Data files: the file-system calls under the game's shared-file layer (game/store/
// shared_file.h), which holds every data file for one operation. A DataFile owns a descriptor;
// reads and writes are positional, the lock is an exclusive lock on the whole file, and truncation
// and syncing go through the descriptor, so nothing is ever done to a held file by its name. Every
// failure comes back as a FileFault. A test may install FileFaults to fail or stop any step.
namespace door {

// Why a file call failed.
enum class FileFault : std::uint8_t {
  None,
  Missing,   // no such file, or a directory on its way is missing
  Exists,    // a file that was to be made new is there already
  Held,      // another process holds the file's lock
  ReadOnly,  // a read-only disk, or no permission to write the file or its directory
  NoSpace,   // the disk, or the user's share of it, is full
  Other,     // anything else, an I/O error say
};
const char* file_fault_text(FileFault fault);  // a short phrase for messages; "" for None

enum class FileAccess : std::uint8_t { Read, Write, ReadWrite };
enum class FileCreate : std::uint8_t { Never, IfMissing, OnlyNew };

// The steps of the file calls, as a FileFaults plan sees them.
enum class FileStep : std::uint8_t {
  Open,         // an open for reading only
  OpenToWrite,  // an open for writing (or reading and writing), a scratch file's creation
  Lock,
  Read,
  Write,
  Truncate,
  Sync,
  Link,  // an unnamed scratch file gets its scratch name
  Rename,
  Remove,
};

// A test's plan for the file calls: before each step, the fault it is to meet (None lets it run as
// the system has it). A fault at a Write lets the first half of the bytes through, as a disk that
// fills up in the middle of a write does.
class FileFaults {
 public:
  virtual ~FileFaults() = default;
  virtual FileFault before(FileStep step, const char* path) = 0;
};
void set_file_faults(FileFaults* faults);  // nullptr: no plan

// An open file: a descriptor, closed (with its lock) when the DataFile is closed or destroyed.
class DataFile {
 public:
  DataFile() = default;
  // Opens path; holds nothing on a failure, with *fault saying why. Never empties a file.
  static DataFile open(const char* path, FileAccess access, FileCreate create, FileFault* fault);
  // A new empty file for reading and writing in the directory of path, to be given path by
  // publish. Unnamed until then where the system allows it, so that a process that dies meanwhile
  // leaves nothing behind; otherwise, or when is_named_now, made as scratch_name, which is removed
  // if it is never published.
  static DataFile scratch(const char* path, const char* scratch_name, FileFault* fault,
                          bool is_named_now = false);
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  explicit operator bool() const { return fd_ >= 0; }
  FileFault lock();  // the exclusive lock on the whole file, tried once: None, Held or a fault
  // Reads up to size bytes at offset; the count read (fewer at the end of the file), -1 on a fault.
  long read_at(long offset, void* data, std::size_t size, FileFault* fault);
  FileFault write_at(long offset, const void* data, std::size_t size);  // every byte, or a fault
  long size(FileFault* fault) const;                                    // bytes; -1 on a fault
  FileFault truncate(long size);
  FileFault sync();  // the contents reach the disk
  // Brings every file of this file's file system to the disk with one call: one sync for many
  // files written one after another, instead of one each.
  FileFault sync_file_system();
  bool is_named_by(const char* path) const;  // path still names this very file
  // Puts a scratch file in path's place with one rename, with the permissions (and, where allowed,
  // the owner) of replaced, the file that path names now.
  FileFault publish(const char* path, const DataFile& replaced);
  // The permission bits and the owner of a file, which a replacement keeps.
  struct Mode {
    std::uint32_t bits = 0;  // the permission bits (07777)
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    bool operator==(const Mode&) const = default;
  };
  bool mode(Mode* out) const;  // false on a fault
  // Gives the file the permission bits and the owner of want where have, what it has now, differs;
  // only a privileged process may hand a file to another owner, any other keeps it as its own.
  void take_mode(const Mode& want, const Mode& have) const;
  std::FILE* into_stream(const char* mode);  // hands the descriptor and its lock to a stream
  void close();

 private:
  int fd_ = -1;
  std::string path_;          // as opened, for the fault plan
  std::string scratch_name_;  // a scratch file not yet published
  bool is_unnamed_ = false;   // an unnamed scratch file (it has no name to remove)
};

FileFault remove_file(const char* path);  // Missing when there is none
// Makes the directory path and any missing above it (a step OpenToWrite for the plan); None when it
// is there already.
FileFault make_directory(const char* path);
// Gives the file from the name to in one rename (a step Rename for the plan), replacing what to
// named; Missing when there is no file from.
FileFault rename_file(const char* from, const char* to);
// Syncs the directory that holds path, so that the files made, renamed or removed in it stay so
// after a crash; a plan sees it as a Sync step on that directory.
FileFault sync_directory(const char* path);
// A file that is no shared data file (a configuration, a drop file, a list of names, a screen to
// send) read whole, without a lock: its bytes are taken as they are, so at most max_bytes of them
// are read and a longer file is cut there. nullopt when it cannot be opened or read.
std::optional<std::string> read_plain_file(const std::string& path, std::size_t max_bytes);

}  // namespace door

// --- Who is online: one session per player. A session holds its player's name from before the
// login reads player.dat until its exit processing is done (the saves of od_before_exit included):
// an exclusive lock on temp/online/<name>.hold in the data directory, the name encoded by
// hold_file_name so that no byte of it reaches a path as it is. The system lets go of the lock
// when the process ends, however it ends. Being keyed by the stored name, a hold survives any
// renumbering of player.dat. Maintenance (the editors, check --repair) holds a name only for the
// moment it changes that player's files, and asks players_online who holds one.
namespace door {

enum class HoldKind : std::uint8_t {
  Playing,      // a caller's session
  Maintenance,  // an editor or a repair changing that player's files
};

enum class HoldResult : std::uint8_t {
  Held,    // the name is held by the asker now
  Busy,    // another process kept it past the wait
  Failed,  // the hold file could not be made or locked (a read-only disk, say)
};

// One name held, as its hold file describes it.
struct PlayerOnline {
  std::string name;  // the player's name as player.dat stores it
  HoldKind kind = HoldKind::Playing;
  int node = 0;                  // the holder's od_control.od_node
  long pid = 0;                  // the holder's process
  std::int64_t since_s = 0;      // calendar time the hold was taken
  std::uint32_t record = 0;      // the player's record in player.dat; 0 until the login found it
  bool is_this_process = false;  // held by the process that asks
};

// A hold on one name, from take until release or destruction. Move-only.
class PlayerHold {
 public:
  PlayerHold() = default;
  // Takes the hold on name, retrying for wait_ms (servicing the door between tries) while another
  // process has it. *result says how it went (with why, when given, the fault of a Failed);
  // holds nothing unless Held.
  static PlayerHold take(std::string_view name, HoldKind kind, std::int64_t wait_ms,
                         HoldResult* result, FileFault* why = nullptr);
  PlayerHold(PlayerHold&& other) noexcept;
  PlayerHold& operator=(PlayerHold&& other) noexcept;
  PlayerHold(const PlayerHold&) = delete;
  PlayerHold& operator=(const PlayerHold&) = delete;
  ~PlayerHold();  // releases

  explicit operator bool() const { return static_cast<bool>(file_); }
  const std::string& name() const { return info_.name; }
  void note_record(std::uint32_t record);  // writes the record number into the hold file
  void release();                          // removes the hold file and lets go of it

 private:
  void write_info();

  DataFile file_;
  std::string path_;  // absolute, so that a change of directory does not lose it
  PlayerOnline info_;
};

// The current session's own hold on name (HoldKind::Playing), kept until its exit processing is
// done; Held at once when the session holds it already.
HoldResult hold_player_for_session(std::string_view name, std::int64_t wait_ms,
                                   FileFault* why = nullptr);
void note_session_record(std::string_view name, std::uint32_t record);  // see note_record
// Every name some process holds now, in name order; each hold file is tried once, never waited
// on. Hold files left by processes that ended are passed over (and left in place).
std::vector<PlayerOnline> players_online();
std::string hold_file_name(std::string_view name);  // "<encoded name>.hold"
// The holder for the sysop: "Amy is playing (node 2, since 14:03)", or for maintenance "Amy's files
// are being changed by an editor or a repair (node 0, since 14:03)".
std::string holder_text(const PlayerOnline& holder);
inline constexpr char kHoldDirectory[] = "temp/online";

}  // namespace door

// --- Work with no caller: the programs beside the door (the league's exchange, the bulletin tool,
// the data check) use the shared-file layer and the clock as a door session does, with nobody on a
// line. Nothing outside door/ builds a session itself.
namespace door {

// Runs body in a session with no caller: the shared-file layer's locks wait for other nodes as in
// a door session, the clock is the active one and nothing is shown; od_control (the log, the
// exit hook) is the caller's to set first. Returns how the body ended, as run_session does.
SessionEnd run_without_caller(const std::function<void()>& body);
// The fault a test's FileFaults plan gives a file-system step that a layer of its own makes
// (None without a plan), so that such a layer meets the same faults and kill points as DataFile.
FileFault planned_file_fault(FileStep step, const char* path);
// Appends the glyph of a code-page-437 byte in UTF-8, as a local UTF-8 console shows it.
void append_cp437_utf8(std::string& out, unsigned char byte);

}  // namespace door

// --- The sysop's data check (tt_dos check) judges a door directory without opening a session
// there: what a session would choose, and what it would write to the log.
namespace door {

// Whether a caller on a BBS's line (not the local console) is sent UTF-8 with door.cfg's Charset
// setting; else code page 437.
bool remote_caller_gets_utf8(ODCharset setting);
// The log's account of a call's minutes, from the drop file's (0: no limit) and MaximumDoorTime
// (0: none): "60 minutes allowed (MaximumDoorTime; the drop file gives 256)".
std::string minutes_allowed_text(int drop_file_minutes, int maximum_door_time);

}  // namespace door
