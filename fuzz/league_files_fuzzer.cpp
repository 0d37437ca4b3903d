// Any text as the league's own files: league.cfg, league.dat (which the door reads) and the spool's
// state file, and as a key in base64.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "league_config.h"
#include "league_dat.h"
#include "league_state.h"
#include "league_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)league::parse_league_config(text, "/league");
  if (const auto standings = league::parse_league_dat(text, nullptr)) {
    (void)league::format_league_dat(*standings);
  }
  (void)league::format_state(league::parse_state(text));
  (void)league::base64_decode(text);
  (void)league::printable(text);
  return 0;
}
