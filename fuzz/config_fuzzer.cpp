// Any text as a door configuration file: the reader and both apply steps must take it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const door::DoorConfig config = door::parse_config(text);
  ODControl control;
  door::apply_config_before_dropfile(config, control);
  door::apply_config_after_dropfile(config, control, size % 7);
  door::apply_task_variable(control.info_path, control);
  (void)door::parse_colour(text);
  return 0;
}
