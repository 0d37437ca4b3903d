// The horse editor: one horse of horse.dat on screen at a time, paged in name order, with adding,
// editing, searching, deleting and clearing of race histories. The record on screen is re-read from
// the file whenever it may have changed (the refresh), so the screen never shows an unsaved copy
// after a command ends. Leaving packs horse.dat when enough records are marked deleted.
#include "horse_editor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "door.h"
#include "editor_screen.h"
#include "horse_records.h"
#include "race/racing_form.h"
#include "screen/help.h"
#include "store/record_files.h"

using namespace game;

namespace editor {

namespace {

constexpr char kNameFormat[] = "*******************************";  // 31 characters of any kind
constexpr int kFactorCount = 7;
constexpr int kFieldCount = 1 + kFactorCount;  // the name, then the factors
constexpr int kHistoryRow = 12;

// The factors in the order of their HorseData fields: where each label and value stands.
constexpr std::int32_t HorseData::*factor_field[kFactorCount] = {
    &HorseData::Factor_Speed,   &HorseData::Factor_Constitution, &HorseData::Factor_Endurance,
    &HorseData::Factor_Raining, &HorseData::Factor_Mud,          &HorseData::Factor_Normal,
    &HorseData::Factor_Dry};
constexpr const char* factor_label[kFactorCount] = {
    "Speed:", "Constitution:", "Endurance:", "Raining:", "Mud:", "Normal:", "Dry:"};
constexpr std::uint8_t factor_row[kFactorCount] = {9, 9, 9, 10, 10, 10, 10};
constexpr std::uint8_t factor_title_col[kFactorCount] = {1, 20, 60, 1, 20, 40, 60};
constexpr std::uint8_t factor_field_col[kFactorCount] = {8, 34, 71, 10, 25, 48, 65};

// Whether the race history is shown under the factors; kept while the program runs.
bool history_flag = false;

void DisplayCurrentRecord(HorseData* record, std::int32_t index, std::int32_t max_index) {
  od_set_attrib(kValueColour);
  od_set_cursor(6, 18);
  od_printf("%-32.32s", record->Name);
  for (int i = 0; i < kFactorCount; ++i) {
    od_set_cursor(factor_row[i], factor_field_col[i]);
    od_printf("%-3d", static_cast<int>(record->*factor_field[i]));
  }
  if (history_flag) {
    show_history(record, kHistoryRow, 1);
  }
  od_set_attrib(kLabelColour);
  od_set_cursor(23, 1);
  od_printf("[%li/%li]             ", static_cast<long>(index) + 1, static_cast<long>(max_index));
}

void BlankTheFields() {
  od_set_attrib(kValueColour);
  editor::blank_at(6, 18, 32);
  for (int i = 0; i < kFactorCount; ++i) {
    editor::blank_at(factor_row[i], factor_field_col[i], 3);
  }
  editor::blank_at(23, 1, 40);
}

// The sort after a change; it waits while callers play, and then says so.
void sort_or_say_why() {
  const std::string left = editor::sort_horses();
  if (!left.empty()) {
    editor::show_left_notice("horse.dat is not sorted now:",
                             left + "; it is sorted at the next change made while nobody plays");
  }
}

void draw_horse_screen() {
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("Name of Horse  :");
  od_set_cursor(8, 1);
  od_disp_str("[Factors]");
  for (int i = 0; i < kFactorCount; ++i) {
    od_set_cursor(factor_row[i], factor_title_col[i]);
    od_disp_str(factor_label[i]);
  }
}

// The name field; a new name that another stored horse already has (case ignored) is refused and
// the field is edited again with the name it had.
int edit_horse_name(HorseData* record, std::int32_t max_index) {
  for (;;) {
    char previous_name[sizeof record->Name];
    std::memcpy(previous_name, record->Name, sizeof previous_name);
    const int result = od_edit_str(record->Name, kNameFormat, 6, 18, kValueColour, kEditingColour,
                                   ' ', kFieldFlags);
    if (editor::names_equal_ignoring_case(record->Name, previous_name) || record->Name[0] == '\0' ||
        !editor::horse_name_stored(record->Name, max_index)) {
      return result;
    }
    editor::show_notice(56, "--This Name already exists--", " Press any key to continue");
    std::memcpy(record->Name, previous_name, sizeof previous_name);
  }
}

// One factor field; a value above 100 shows as 0 and is edited again.
int FactorFieldEntry(std::int32_t* factor, int row, int column, unsigned flags) {
  for (;;) {
    // Values never stored by the editor (above 100, below 0) start as 0: three digits hold them.
    if (*factor > 100 || *factor < 0) {
      *factor = 0;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(*factor));
    const int result =
        od_edit_str(text, "###", row, column, kValueColour, kEditingColour, ' ', flags);
    int value = 0;
    std::sscanf(text, "%d", &value);
    *factor = value;
    if (value <= 100) {
      return result;
    }
  }
}

// The field editor on the record in memory: the name and the seven factors, cycling until ESC.
void HorseEditRecord(HorseData* record, std::int32_t max_index) {
  od_set_attrib(kFrameColour);
  od_set_cursor(8, 18);
  od_disp_str("Hit 'ESC' when finished editing");
  int field = 1;
  for (;;) {
    int result;
    if (field == 1) {
      result = edit_horse_name(record, max_index);
    } else {
      const int i = field - 2;
      result = FactorFieldEntry(&(record->*factor_field[i]), factor_row[i], factor_field_col[i],
                                kFieldFlags);
    }
    if (editor::ends_field_editor(result)) {
      break;
    }
    field = editor::next_field(field, result, kFieldCount);
  }
  od_set_attrib(kLabelColour);
  editor::blank_at(8, 18, 31);
}

// New horses one after another, until an empty name or the answer No; the screen then shows the
// last horse added at its place in name order.
void HorseFileAdd(HorseData* record, std::int32_t* index, std::int32_t* max_index) {
  bool added = false;
  char last_horse_displayed[sizeof record->Name] = "";
  for (bool adding = true; adding;) {
    std::memcpy(last_horse_displayed, record->Name, sizeof last_horse_displayed);
    *record = HorseData{};
    RandomizeFactors(record);
    int answer = 0;
    while (answer != 1 && answer != 2) {
      DisplayCurrentRecord(record, *index, *max_index);
      HorseEditRecord(record, *max_index);
      if (record->Name[0] == '\0') {
        break;
      }
      answer = od_popup_menu("Add this Record to the File?", "^Yes|^No|^Continue Editing", 27, 12,
                             kMenuLevel, 0);
    }
    if (answer == 1) {
      editor::store_new_horse(record, index, max_index);
      added = true;
    } else {
      adding = false;
    }
  }
  if (added) {
    sort_or_say_why();
    if (FindRecord(last_horse_displayed, record, index, *max_index) == 0) {
      *index = 0;
    }
  }
  if (*max_index == 0) {
    BlankTheFields();
  }
}

void HorseEditCurrentRecord(HorseData* record, std::int32_t* index, std::int32_t max_index) {
  HorseEditRecord(record, max_index);
  if (!editor::ask_yes("Accept these changes?", 27, 12)) {
    return;
  }
  char new_name[sizeof record->Name];
  std::memcpy(new_name, record->Name, sizeof new_name);
  PutHorseRecord(record, index);
  sort_or_say_why();
  // The index follows the horse to its new place.
  std::int32_t found = 0;
  if (FindRecord(new_name, record, &found, max_index) == 1) {
    *index = found;
  }
}

void SearchForRecord(HorseData* record, std::int32_t* index, std::int32_t max_index) {
  const std::int32_t remembered = *index;
  BlankTheFields();
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("     Search for:");
  char search[sizeof record->Name] = "";
  const int result = od_edit_str(search, kNameFormat, 6, 18, kValueColour, kEditingColour, ' ',
                                 EDIT_FLAG_ALLOW_CANCEL);
  if (result != EDIT_RETURN_CANCEL && FindRecord(search, record, index, max_index) == 0) {
    *index = remembered;
    editor::show_notice(52, " -- Record not found --  ", "Press any key to continue");
  }
  od_set_attrib(kLabelColour);
  od_set_cursor(6, 1);
  od_disp_str("Name of Horse  :");
}

void delete_horse(HorseData* record, std::int32_t* index) {
  if (!editor::ask_yes("Delete this Record?", 40, 10)) {
    return;
  }
  std::snprintf(record->Name, sizeof record->Name, "%s", kDeletedName);
  DeleteHorseHistory(record);
  PutHorseRecord(record, index);
  sort_or_say_why();
}

void delete_history(HorseData* record, std::int32_t* index, std::int32_t max_index) {
  const int choice = od_popup_menu("Delete Race History", "^This Horse Only|^All Horses|^Cancel",
                                   30, 10, kMenuLevel, 0);
  if (choice == 1) {
    DeleteHorseHistory(record);
    PutHorseRecord(record, index);
  } else if (choice == 2) {
    DeleteAllHistory(max_index);
  }
}

void toggle_history() {
  history_flag = !history_flag;
  if (!history_flag) {
    for (int row = kHistoryRow; row < kHistoryRow + 10; ++row) {
      od_set_cursor(row, 1);
      od_clr_line();
    }
  }
}

// One command key; returns false when the editor is to be left. *update_display is set when the
// record at *index must be read and shown again.
bool horse_command(char selection, HorseData* record, std::int32_t* index, std::int32_t* max_index,
                   bool* update_display) {
  const std::int32_t n = *max_index;
  const std::int32_t i = *index;
  switch (selection) {
    case 'E':
      if (n > 0) {
        HorseEditCurrentRecord(record, index, n);
        *update_display = true;
      }
      break;
    case 'S':
      if (n > 1) {
        SearchForRecord(record, index, n);
        *update_display = true;
      }
      break;
    case 'A':
      HorseFileAdd(record, index, max_index);
      *update_display = true;
      break;
    case 'D':
      if (n > 0 && !is_deleted_name(record->Name)) {
        delete_horse(record, index);
      }
      *update_display = true;
      break;
    case 'P':
    case 'N':
    case 'F':
    case 'L': {
      std::int32_t to = i;
      if (selection == 'P' && i > 0) {
        to = i - 1;
      } else if (selection == 'N' && i < n - 1) {
        to = i + 1;
      } else if (selection == 'F' && n > 0) {
        to = 0;
      } else if (selection == 'L' && n > 0 && i < n - 1) {
        to = n - 1;
      }
      if (to != i) {
        *index = to;
        *update_display = true;
      }
      break;
    }
    case 'H':
      Help("HORSE EDITOR", 0, 10, 4, 70, 21);
      break;
    case '!':
      if (n > 0) {
        delete_history(record, index, n);
        *update_display = true;
      }
      break;
    case '?':
      toggle_history();
      *update_display = true;
      break;
    default:  // Q and ESC
      return false;
  }
  return true;
}

}  // namespace

void HorseFile() {
  HorseData TempRecord{};
  std::int32_t horse_index = 0;
  bool update_display = true;
  ODWindow* frame = editor::draw_editor_frame(
      "Trottarine - Horse Editor",
      "[E]dit   [S]earch   [P]revious   [F]irst Record   [!]Delete History   [Q]uit",
      "[A]dd    [D]elete   [N]ext       [L]ast Record    [?]Show History     [H]elp");
  draw_horse_screen();
  std::int32_t max_horse_index = HowManyHorses();
  for (;;) {
    if (update_display) {
      update_display = false;
      if (max_horse_index > 0) {
        GetHorseRecord(&TempRecord, &horse_index);
        DisplayCurrentRecord(&TempRecord, horse_index, max_horse_index);
      }
    }
    const char selection = od_get_answer("ESADPNFLHQ?!\x1b");
    if (!horse_command(selection, &TempRecord, &horse_index, &max_horse_index, &update_display)) {
      break;
    }
  }
  const std::string left = PackHorseData(&TempRecord, &max_horse_index);
  if (!left.empty()) {
    editor::show_left_notice("horse.dat is not packed now:",
                             left + "; it is packed when the editor is left while nobody plays");
  }
  if (frame != nullptr) {
    od_window_remove(frame);
  }
}

}  // namespace editor
