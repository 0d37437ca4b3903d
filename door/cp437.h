// Code page 437, the character set of the caller's screen, and its translation to Unicode for a
// local console that speaks UTF-8. Bytes 0x01-0x1F and 0x7F map to the PC's picture glyphs, since a
// cell only holds them when they were meant to be drawn; control bytes never reach a cell.
#pragma once

#include <cstdint>
#include <string>

namespace door {

char32_t cp437_to_unicode(std::uint8_t byte);                    // the glyph's Unicode code point
void append_cp437_as_utf8(std::string& out, std::uint8_t byte);  // appends the glyph in UTF-8
void append_utf8(std::string& out, char32_t cp);  // appends one below 0x10000 in UTF-8
int cp437_from_unicode(char32_t code_point);      // the CP437 byte, or -1 when none

}  // namespace door
