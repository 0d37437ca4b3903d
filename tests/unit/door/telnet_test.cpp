// The telnet filter: data passes, commands never reach the game, options are answered once, NAWS is
// read, Enter comes out as one CR, and every result is the same however the bytes are split.
#include "telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using door::TelnetFilter;

// Builds strings from numbers because a zero byte would end a plain literal, and protocol bytes go
// up to 255.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) {
    out += static_cast<char>(v);
  }
  return out;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// Both streams are compared together, so a byte that ends up in the wrong one fails the case.
struct Result {
  std::string data, replies;
  bool operator==(const Result&) const = default;
};

// Cuts the input into pieces of at most chunk bytes and gathers the output of all feeds. The
// filter belongs to the test, so its state carries over between runs. A chunk of 0 would loop
// forever.
Result run(TelnetFilter& filter, const std::string& in, std::size_t chunk) {
  Result result;
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    filter.feed(std::string_view(in).substr(at, chunk), result.data, result.replies);
  }
  return result;
}

TEST(Telnet, InputTable) {
  struct Case {
    const char* what;
    std::string in, data, replies;
  };
  const Case cases[] = {
      {"plain", "abc", "abc", ""},
      {"iac iac is a data 255", bytes({'a', IAC, IAC, 'b'}), bytes({'a', 255, 'b'}), ""},
      {"nop, ayt, ip, ga dropped", bytes({IAC, 241, 'x', IAC, 246, IAC, 244, IAC, 249, 'y'}), "xy",
       ""},
      {"stray se dropped", bytes({IAC, SE, 'q'}), "q", ""},
      {"enter forms", std::string("1\r\n2\r") + '\0' + "3\r4\n5\r\r", "1\r2\r3\r4\r5\r\r", ""},
      {"naws", bytes({IAC, SB, 31, 0, 132, 0, 50, IAC, SE, 'k'}), "k", ""},
      {"lone 240 inside sb is data", bytes({IAC, SB, 24, 0, 240, 'x', IAC, SE, 'z'}), "z", ""},
      {"iac iac inside sb", bytes({IAC, SB, 31, 0, 80, 0, IAC, IAC, IAC, SE, 'w'}), "w", ""},
      {"unsupported do refused", bytes({IAC, DO, 24}), "", bytes({IAC, WONT, 24})},
      {"unsupported will refused", bytes({IAC, WILL, 34}), "", bytes({IAC, DONT, 34})},
      {"do echo accepted", bytes({IAC, DO, 1}), "", bytes({IAC, WILL, 1})},
      {"will naws accepted", bytes({IAC, WILL, 31}), "", bytes({IAC, DO, 31})},
      {"dont for an option that is off", bytes({IAC, DONT, 1, IAC, WONT, 3}), "", ""},
      {"asked twice, answered once", bytes({IAC, DO, 3, IAC, DO, 3}), "", bytes({IAC, WILL, 3})},
      {"switched off after on", bytes({IAC, WILL, 0, IAC, WONT, 0}), "",
       bytes({IAC, DO, 0, IAC, DONT, 0})},
  };
  // One byte more than the input passes it in a single feed; sizes 1, 2 and 3 move the cuts
  // through commands, option numbers and CR pairs.
  for (const Case& c : cases) {
    for (const std::size_t chunk :
         {c.in.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      // Each pass needs a fresh filter: an option already switched on is not answered again, so
      // the expected reply would be missing.
      TelnetFilter filter;
      const Result result = run(filter, c.in, chunk);
      EXPECT_EQ(result, (Result{c.data, c.replies})) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(Telnet, WindowSizeFromNaws) {
  TelnetFilter filter;
  EXPECT_EQ(filter.columns(), 0);
  run(filter, bytes({IAC, SB, 31, 0, 132, 0, 50, IAC, SE}), 1);
  // Each size is two bytes, high byte first: 0, 132 is 132 columns and 0, 50 is 50 rows.
  EXPECT_EQ(filter.columns(), 132);
  EXPECT_EQ(filter.rows(), 50);
  // A 255 in the size arrives doubled.
  run(filter, bytes({IAC, SB, 31, 1, IAC, IAC, 0, 25, IAC, SE}), 4);
  // The doubled 255 counts once, so 1, 255 is 256 + 255 = 511. Counted twice, it would also shift
  // the bytes of the row count.
  EXPECT_EQ(filter.columns(), 511);
  EXPECT_EQ(filter.rows(), 25);
}

// Our opening offer is not answered again when the client confirms it, and refusals are accepted.
TEST(Telnet, ConfirmationsOfOurOfferAreNotAnswered) {
  TelnetFilter filter;
  // Making the offer changes how later bytes are treated: on a fresh filter DO 1 is answered with
  // WILL 1, but after the offer it is only a confirmation.
  const std::string offer = filter.start_offer();
  EXPECT_EQ(offer,
            bytes({IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 3, IAC, DO, 0, IAC, DO, 31}));
  const Result confirmed = run(
      filter,
      bytes({IAC, DO, 1, IAC, DO, 3, IAC, DO, 0, IAC, WILL, 3, IAC, WILL, 0, IAC, WONT, 31}), 5);
  EXPECT_EQ(confirmed, (Result{"", ""}));
  // The client turns echo off again: we acknowledge once.
  EXPECT_EQ(run(filter, bytes({IAC, DONT, 1, IAC, DONT, 1}), 3),
            (Result{"", bytes({IAC, WONT, 1})}));
}

TEST(Telnet, LongSubnegotiationIsCutNotKept) {
  TelnetFilter filter;
  std::string in = bytes({IAC, SB, 24, 0});
  in += std::string(10000, 'T');
  in += bytes({IAC, SE});
  in += "after";
  // The end of the subnegotiation must still be found after 10000 bytes spread over many feeds;
  // otherwise "after" would be swallowed with the body.
  EXPECT_EQ(run(filter, in, 7), (Result{"after", ""}));
}

TEST(Telnet, OutputDoublesIac) {
  std::string wire;
  // Every 255 is doubled on its own, even next to another, so the closing pair becomes four bytes.
  // A single one would be read as the start of a command.
  TelnetFilter::escape(bytes({'a', 255, 'b', 255, 255}), wire);
  EXPECT_EQ(wire, bytes({'a', 255, 255, 'b', 255, 255, 255, 255}));
}

}  // namespace
