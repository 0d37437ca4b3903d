// The week's high-roller list, last week's leader and the all-time high, and their bulletins.
#pragma once

namespace game {

void UpdateHighScores(double net_worth);  // records the current player's net worth
void GenerateHighScoreText();             // writes highscor.asc and highscor.ans from highscor.dat

}  // namespace game
