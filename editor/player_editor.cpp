// The player editor: one player of player.dat on screen at a time (record 0, the header, is never
// shown), paged in name order after a sort on entry, with editing of the name, the last played
// date, the cash and the debt, searching and deleting by renaming. The file is never compacted, and
// nothing but the edited or renamed record is ever written back, so its size never changes here.
// While callers play, the editor names them and leaves alone what is theirs: the sort (which would
// renumber them and their files) waits until nobody plays, and a record is written only under the
// hold of its player's name, while no session of his runs, and only when it is still what was
// shown.
#include "player_editor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_time.h"
#include "door.h"
#include "editor_screen.h"
#include "field_text.h"
#include "screen/help.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/state.h"

using namespace game;

namespace editor {

bool player_name_stored(const char* name, std::int32_t max_index) {
  return stored_player_named(name, max_index, "EditPlayerRecord");
}

namespace {

constexpr int kFieldCount = 4;  // name, last played, cash on hand, total debt
constexpr std::int64_t kHoldWaitMs = 2000;

// The names a record is written under, held while the editor writes it: a login of the player
// waits for the write, and a session of his means the record is his own to write, not the
// editor's. left says who plays when a name could not be held.
struct EditHold {
  door::PlayerHold names[2];
  std::string left;
};

EditHold hold_for_edit(const char* stored_name, const char* new_name) {
  EditHold hold;
  const char* names[2] = {stored_name, new_name};
  for (int k = 0; k < 2 && hold.left.empty(); ++k) {
    if (k == 1 && std::strcmp(new_name, stored_name) == 0) {
      break;
    }
    door::HoldResult result = door::HoldResult::Failed;
    hold.names[k] =
        door::PlayerHold::take(names[k], door::HoldKind::Maintenance, kHoldWaitMs, &result);
    if (result == door::HoldResult::Busy) {
      hold.left =
          std::string(names[k]) + " is playing; edit the record when " + names[k] + " has left";
    } else if (result == door::HoldResult::Failed) {
      hold.left =
          std::string("the hold on ") + names[k] + " cannot be made in " + door::kHoldDirectory;
    }
  }
  return hold;
}

// Writes changed over the record at index, which was shown as shown; says why when it did not.
bool write_edited(std::uint32_t index, const PlayerData& shown, const PlayerData& changed) {
  const EditHold hold = hold_for_edit(shown.Name, changed.Name);
  if (!hold.left.empty()) {
    editor::show_left_notice("The record is left as it was:", hold.left);
    return false;
  }
  if (!replace_player_if_unchanged(index, shown, changed)) {
    editor::show_left_notice("The record is left as it was:",
                             std::string(shown.Name) +
                                 " played or the file was sorted since it was shown; it is shown "
                                 "again as it is now");
    return false;
  }
  return true;
}

// The sort after entering or an edit; says why when it waits for players to leave.
void sort_or_say_why() {
  const PlayerSortResult sorted = sort_players_with_days();
  if (!sorted.is_sorted && !sorted.left.empty()) {
    editor::show_left_notice("The players are not sorted now:",
                             sorted.left + "; the sort waits until nobody plays");
  }
}
constexpr std::size_t kCashFieldLength = 20;
constexpr std::size_t kDebtFieldLength = 8;

void DisplayPlayerRecord(PlayerData* record, std::uint32_t index, std::int32_t max_index) {
  char date[16];
  char cash[23];
  char debt[23];
  char worth[23];
  editor::date_field_text(date, sizeof date, calendar_from_file(record->LastTimePlayed));
  editor::money_field_text(cash, record->CashOnHand, 20, 22);
  editor::money_field_text(debt, record->TotalDebt, 7, 22);
  editor::money_field_text(worth, game::net_worth(*record), 20, 22);
  od_set_attrib(kValueColour);
  od_set_cursor(6, 17);
  od_printf("%-36.36s", record->Name);
  od_set_cursor(6, 67);
  od_printf("%-11s", date);
  od_set_cursor(8, 16);
  od_printf("%-20s", cash);
  od_set_cursor(8, 67);
  od_printf("%-8s", debt);
  od_set_cursor(9, 16);
  od_printf("%-20s", worth);
  od_set_attrib(kLabelColour);
  od_set_cursor(23, 1);
  od_printf("[%li/%li]            ", static_cast<long>(index), static_cast<long>(max_index) - 1);
}

void draw_player_labels() {
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("Name of Player:");
  od_set_cursor(6, 54);
  od_disp_str("Last Played:");
  od_set_cursor(8, 1);
  od_disp_str("Cash On Hand: $");
  od_set_cursor(8, 54);
  od_disp_str("Total Debt: $");
  od_set_cursor(9, 1);
  od_disp_str("Net Worth   : $");
}

int edit_field(char* text, const char* format, int row, int column) {
  return od_edit_str(text, format, row, column, kValueColour, kEditingColour, ' ', kFieldFlags);
}

// The name field; a new name that another player already has (case ignored) is refused and the
// field is edited again with the name it had.
int edit_player_name(PlayerData* record, std::int32_t max_index) {
  for (;;) {
    char remembered[sizeof record->Name];
    std::memcpy(remembered, record->Name, sizeof remembered);
    const int result = edit_field(record->Name, "***********************************", 6, 17);
    if (editor::names_equal_ignoring_case(record->Name, remembered) || record->Name[0] == '\0' ||
        !editor::player_name_stored(record->Name, max_index)) {
      return result;
    }
    editor::show_notice(56, "--This Name already exists--", " Press any key to continue");
    std::memcpy(record->Name, remembered, sizeof remembered);
  }
}

// The date field; a date that is incomplete or not real leaves the stored time as it was.
int edit_last_played(PlayerData* record) {
  char text[16];
  editor::date_field_text(text, sizeof text, calendar_from_file(record->LastTimePlayed));
  const int result = edit_field(text, "##'/'##'/'####", 6, 67);
  if (const auto midnight = editor::date_from_text(text)) {
    record->LastTimePlayed = file_from_calendar(*midnight);
  }
  return result;
}

// A money field; whatever key leaves it, the amount is read back from its text.
int edit_money(double* amount, int width, std::size_t length, int row, int column, double limit) {
  char text[23];
  editor::money_field_text(text, *amount, width, length);
  const char* format = length == kCashFieldLength ? "********************" : "********";
  const int result = edit_field(text, format, row, column);
  *amount = editor::money_from_text(text, limit);
  return result;
}

void EditPlayerRecord(PlayerData* record, std::int32_t max_index) {
  od_set_attrib(kFrameColour);
  od_set_cursor(11, 18);
  od_disp_str("Hit 'ESC' when finished editing");
  int field = 1;
  for (;;) {
    int result = EDIT_RETURN_CANCEL;
    switch (field) {
      case 1:
        result = edit_player_name(record, max_index);
        break;
      case 2:
        result = edit_last_played(record);
        break;
      case 3:
        result = edit_money(&record->CashOnHand, 21, kCashFieldLength, 8, 16, editor::kCashLimit);
        break;
      default:
        result = edit_money(&record->TotalDebt, 8, kDebtFieldLength, 8, 67, editor::kDebtLimit);
        break;
    }
    if (editor::ends_field_editor(result)) {
      break;
    }
    field = editor::next_field(field, result, kFieldCount);
  }
  od_set_attrib(kLabelColour);
  editor::blank_at(11, 18, 35);
}

void EditCurrentPlayerRecord(PlayerData* record, std::uint32_t* index, std::int32_t max_index) {
  const PlayerData shown = *record;
  EditPlayerRecord(record, max_index);
  if (!editor::ask_yes("Accept these changes?", 27, 12)) {
    return;
  }
  char new_name[sizeof record->Name];
  std::memcpy(new_name, record->Name, sizeof new_name);
  if (!write_edited(*index, shown, *record)) {
    return;
  }
  sort_or_say_why();
  // The record number follows the player to his new place.
  std::uint32_t found = 1;
  if (FindPlayerRecord(new_name, record, &found, max_index) == 1) {
    *index = found;
  }
}

void SearchForPlayerRecord(PlayerData* record, std::uint32_t* index, std::int32_t max_index) {
  const std::uint32_t remembered = *index;
  od_set_attrib(kValueColour);
  editor::blank_at(6, 18, 36);
  editor::blank_at(6, 67, 10);
  editor::blank_at(8, 16, 20);
  editor::blank_at(8, 67, 8);
  editor::blank_at(9, 16, 20);
  editor::blank_at(23, 1, 40);
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("    Search for:");
  char search[37] = "";
  const int result = od_edit_str(search, "************************************", 6, 17,
                                 kValueColour, kEditingColour, ' ', EDIT_FLAG_ALLOW_CANCEL);
  if (result != EDIT_RETURN_CANCEL && FindPlayerRecord(search, record, index, max_index) == 0) {
    *index = remembered;
    editor::show_notice(52, " -- Record not found --  ", "Press any key to continue");
  }
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("Name of Player:");
}

void delete_player(PlayerData* record, std::uint32_t* index) {
  if (editor::ask_yes("Delete this Record?", 40, 10)) {
    PlayerData deleted = *record;
    std::snprintf(deleted.Name, sizeof deleted.Name, "%s", kDeletedName);
    write_edited(*index, *record, deleted);
  }
}

// One command key; returns false when the editor is to be left. *update_display is set when the
// record at *index must be read and shown again.
bool player_command(char selection, PlayerData* record, std::uint32_t* index, std::int32_t n,
                    bool* update_display) {
  // Record numbers past the header; n counts the header too.
  const std::int64_t r = *index;
  const std::int64_t last = static_cast<std::int64_t>(n) - 1;
  std::int64_t to = r;
  switch (selection) {
    case 'E':
      if (n > 1) {
        EditCurrentPlayerRecord(record, index, n);
        *update_display = true;
      }
      break;
    case 'S':
      if (n > 2) {
        SearchForPlayerRecord(record, index, n);
        *update_display = true;
      }
      break;
    case 'D':
      if (n > 1 && !is_deleted_name(record->Name)) {
        delete_player(record, index);
      }
      *update_display = true;
      break;
    case 'P':
      to = r > 1 ? r - 1 : r;
      break;
    case 'N':
      to = r < last ? r + 1 : r;
      break;
    case 'F':
      to = n > 1 ? 1 : r;
      break;
    case 'L':
      to = n > 1 && r < last ? last : r;
      break;
    case 'H':
      Help("PLAYER EDITOR", 0, 10, 5, 70, 19);
      break;
    default:  // Q and ESC
      return false;
  }
  if (to != r) {
    *index = static_cast<std::uint32_t>(to);
    *update_display = true;
  }
  return true;
}

}  // namespace

void PlayerFile() {
  PlayerData record{};
  // Not called record_number: that is the logged-in player's, program-wide.
  std::uint32_t player_number = 1;
  bool update_display = true;
  ODWindow* frame =
      editor::draw_editor_frame("Trottarine - Player Editor",
                                "[E]dit      [S]earch    [P]revious       [F]irst Record    [Q]uit",
                                "[D]elete    [N]ext      [L]ast Record    [H]elp");
  draw_player_labels();
  const std::int32_t max_player_index = HowManyPlayers();
  if (max_player_index > 1) {
    sort_or_say_why();
  }
  for (;;) {
    if (update_display) {
      update_display = false;
      if (max_player_index > 1) {
        LoadPlayerRecord(&record, &player_number);
        DisplayPlayerRecord(&record, player_number, max_player_index);
      }
    }
    const char selection = od_get_answer("ESDPNFLHQ\x1b");
    if (!player_command(selection, &record, &player_number, max_player_index, &update_display)) {
      break;
    }
  }
  if (frame != nullptr) {
    od_window_remove(frame);
  }
}

}  // namespace editor
