// The bank: loans within the day's credit line.
#pragma once

namespace game {

void GoToBank();

}  // namespace game
