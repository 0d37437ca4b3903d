// The frame of a game session: start-up order, the title and closing screens and the session-end
// hook.
#pragma once

int initialize();       // game-mode start-up: hook, menu colours, title, login, week and day checks
void TitleScreen();     // draws the title screen and waits five seconds or for a key
void FinalFunction();   // session-end hook: saves the day file and the player's record
void EndTitleScreen();  // the closing screen with the net worth and the high-roller bulletin
