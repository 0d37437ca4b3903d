// The racing form: any race's horses and each horse's past races.
#pragma once

#include "store/records.h"

namespace game {

void ViewRacingForm();
void PickHorseHistory(int race);
// Writes record's history on rows row .. row + 9; clear_window 1 clears those rows first.
void show_history(HorseData* record, int row, char clear_window);

}  // namespace game
