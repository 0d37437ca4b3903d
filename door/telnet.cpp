// The telnet state machine. Each state takes one class of byte; feed() is the driver loop. Option
// answers follow the rule that a request for the state already in effect is not answered, so two
// conforming ends never loop.
#include "telnet.h"

namespace door {
namespace {

using namespace telnet;

bool we_support(std::uint8_t code) {
  return code == kEcho || code == kSga || code == kBinary;
}
bool he_may(std::uint8_t code) {
  return code == kSga || code == kBinary || code == kNaws;
}

void send(std::string& replies, std::uint8_t command, std::uint8_t code) {
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(command);
  replies += static_cast<char>(code);
}

}  // namespace

std::string TelnetFilter::start_offer() {
  std::string offer;
  for (const std::uint8_t code : {kEcho, kSga, kBinary}) {
    us_[code] = Q::WantYes;
    send(offer, kWill, code);
  }
  for (const std::uint8_t code : {kSga, kBinary, kNaws}) {
    him_[code] = Q::WantYes;
    send(offer, kDo, code);
  }
  return offer;
}

void TelnetFilter::feed(std::string_view in, std::string& data, std::string& replies) {
  for (const char c : in) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (byte == kIac) {
          state_ = State::Iac;
        } else {
          data_byte(byte, data);
        }
        break;
      case State::Iac:
        iac_byte(byte, data);
        break;
      case State::Option:
        option(command_, byte, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (byte == kIac) {
          state_ = State::SubIac;
        } else if (sub_.size() < kSubMax) {
          sub_ += c;
        }
        break;
      case State::SubIac:
        // Only IAC SE ends a subnegotiation; IAC IAC is a data 255 inside it.
        if (byte == kSe) {
          end_subnegotiation();
          state_ = State::Data;
        } else {
          if (byte == kIac && sub_.size() < kSubMax) {
            sub_ += c;
          }
          state_ = State::Sub;
        }
        break;
    }
  }
}

void TelnetFilter::data_byte(std::uint8_t byte, std::string& data) {
  // The Enter key arrives as CR LF, CR NUL, CR or LF: each gives one CR.
  if (after_cr_ && (byte == '\n' || byte == 0)) {
    after_cr_ = false;
    return;
  }
  after_cr_ = byte == '\r';
  data += static_cast<char>(byte == '\n' ? '\r' : byte);
}

void TelnetFilter::iac_byte(std::uint8_t byte, std::string& data) {
  state_ = State::Data;
  switch (byte) {
    case kIac:
      data_byte(byte, data);
      break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      command_ = byte;
      state_ = State::Option;
      break;
    case kSb:
      sub_.clear();
      state_ = State::Sub;
      break;
    default:
      break;  // NOP, AYT, IP, BRK, GA, a stray SE ...: never keys
  }
}

void TelnetFilter::option(std::uint8_t command, std::uint8_t code, std::string& replies) {
  const bool ours = command == kDo || command == kDont;
  Q& side = ours ? us_[code] : him_[code];
  const bool supported = ours ? we_support(code) : he_may(code);
  const bool enable = command == kDo || command == kWill;
  if (enable) {
    if (!supported) {
      send(replies, ours ? kWont : kDont, code);
    } else if (side == Q::No) {
      side = Q::Yes;
      send(replies, ours ? kWill : kDo, code);
    } else {
      side = Q::Yes;  // the answer to our own offer, or already in effect
    }
  } else {
    if (side == Q::Yes) {
      send(replies, ours ? kWont : kDont, code);
    }
    side = Q::No;
  }
}

void TelnetFilter::end_subnegotiation() {
  if (sub_.size() >= 5 && static_cast<std::uint8_t>(sub_[0]) == kNaws) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(sub_[i]); };
    columns_ = at(1) << 8 | at(2);
    rows_ = at(3) << 8 | at(4);
  }
  sub_.clear();
}

void TelnetFilter::escape(std::string_view out, std::string& wire) {
  for (const char c : out) {
    wire += c;
    if (static_cast<std::uint8_t>(c) == kIac) {
      wire += c;
    }
  }
}

}  // namespace door
