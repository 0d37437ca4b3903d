// TelnetFilter: the telnet layer of a raw telnet socket, as an explicit state machine kept across
// reads (a command may be split between two of them). It passes the caller's data bytes on, answers
// option requests (we echo and suppress go-ahead; we accept binary both ways and the window size),
// reads NAWS, and turns CR LF, CR NUL, a lone CR or a lone LF into one CR. On output 0xFF is
// doubled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

namespace telnet {
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
}  // namespace telnet

class TelnetFilter {
 public:
  // What to send when the session opens: our offers, remembered as asked so that the client's
  // confirmations are not answered again.
  std::string start_offer();
  // Feeds received bytes; appends the caller's data to data and our answers (to send) to replies.
  void feed(std::string_view in, std::string& data, std::string& replies);
  // Appends out to wire with every 0xFF doubled.
  static void escape(std::string_view out, std::string& wire);

  int columns() const { return columns_; }  // from NAWS; 0 = not told
  int rows() const { return rows_; }

 private:
  enum class State : std::uint8_t { Data, Iac, Option, Sub, SubIac };
  enum class Q : std::uint8_t { No, Yes, WantYes };  // one side of an option
  static constexpr std::size_t kSubMax = 64;         // longer subnegotiations are cut

  void data_byte(std::uint8_t byte, std::string& data);
  void iac_byte(std::uint8_t byte, std::string& data);
  void option(std::uint8_t command, std::uint8_t code, std::string& replies);
  void end_subnegotiation();

  State state_ = State::Data;
  std::uint8_t command_ = 0;
  bool after_cr_ = false;
  std::string sub_;
  std::array<Q, 256> us_{};   // options on our side (we WILL)
  std::array<Q, 256> him_{};  // options on the caller's side (we DO)
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace door
