// Any bytes as a drop file of the format TROTT_DROP_FORMAT (a DropFormat value). For the custom
// layout the first bytes choose the line types. The result must fit od_control's fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "dropfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto format = static_cast<door::DropFormat>(TROTT_DROP_FORMAT);
  std::vector<door::CustomLine> lines;
  if (format == door::DropFormat::Custom) {
    const std::size_t count = std::min<std::size_t>(bytes.size(), 12);
    for (std::size_t i = 0; i < count; ++i) {
      lines.push_back(static_cast<door::CustomLine>(static_cast<std::uint8_t>(bytes[i]) % 25));
    }
    bytes.remove_prefix(count);
  }
  const auto info = door::parse_dropfile(format, bytes, lines);
  if (info) {
    ODControl control;
    door::apply_dropfile(*info, control);
    if (std::strlen(control.user_name) >= sizeof control.user_name ||
        (control.user_timelimit < 0 || control.user_timelimit >= door::kUnlimitedMinutes)) {
      std::abort();
    }
  }
  return 0;
}
