// The help viewer: a topic of online.hlp in a window, paged, with the clock running when in play.
#pragma once

#include <cstdint>
#include <span>

namespace game {

// in_play_loop: 0 the clock stands; 1 clock and odds board run; other non-zero: clock runs, board
// not drawn.
void Help(const char* help_header, std::uint8_t in_play_loop, std::int16_t left, std::int16_t top,
          std::int16_t right, std::int16_t bottom);

// A help topic of online.hlp and the window it is shown in.
struct HelpPage {
  const char* topic;
  std::int16_t left, top, right, bottom;
};
// Shows the pages one after another, as a screen's help key does (in_play_loop as for Help).
void show_help_pages(std::span<const HelpPage> pages, std::uint8_t in_play_loop);

// The first-time help topics, each shown once to a player when he first meets its screen. The
// player's NewbieHelp keeps one bit per topic, bit n for the topic of value n.
enum class FirstHelp : std::uint8_t {
  RaceScreen,   // "FIRST HELP": the race screen first waits for a key
  BettingMenu,  // "FIRST BETTING MENU": the betting menu is first opened
  Bet,          // "FIRST BET": a bet amount is first asked for
  Clock,        // "FIRST CLOCK": the post-time clock is first made faster
  ViewForm,     // "FIRST VIEW FORM": the racing form is first opened
  ViewHorse,    // "FIRST VIEW HORSE": a horse's history is first opened
};
// Shows topic in its window, with the clock running, unless PDat.NewbieHelp says this player has
// seen it, and marks it seen (the flag reaches player.dat with the player's next save).
void first_time_help(FirstHelp topic);

}  // namespace game
