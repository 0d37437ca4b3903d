// The week's high-roller list, last week's leader and the all-time high, and their bulletins.
#pragma once

#include "store/records.h"

namespace game {

void UpdateHighScores(double net_worth);     // records the current player's net worth
hscore high_score_entry(double net_worth);   // the current player's entry now, as UpdateHighScores
                                             // records it
void merge_high_score(const hscore& entry);  // one locked update of highscor.dat with entry
void GenerateHighScoreText();  // writes highscor.asc and highscor.ans from highscor.dat

}  // namespace game
