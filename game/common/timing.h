// Sleeping in slices through the door kit and the plain timed wait of fixed screens.
#pragma once

namespace game {

void slice(int factor);      // sleeps factor * 10 + 128 ms
void tinyslice(int factor);  // sleeps factor ms
// Waits wait_length seconds of the calendar clock; with KeyPressEnds 1 a key (consumed) ends it
// early.
void TimedWait(double wait_length, char KeyPressEnds);

}  // namespace game
