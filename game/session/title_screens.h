// The frame of a game session: start-up order, the title and closing screens and the session-end
// hook.
#pragma once

namespace game {

int initialize();  // game-mode start-up: hook, menu colours, title, login, week and day checks
// The login's week and day checks: a new week resets the bankroll and says so, a new day draws a
// card.
void check_week_and_day();
void TitleScreen();     // draws the title screen and waits five seconds or for a key
void FinalFunction();   // session-end hook: saves the day file and the player's record
void EndTitleScreen();  // the closing screen with the net worth and the high-roller bulletin

}  // namespace game
