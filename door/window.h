// A kit window as the session keeps it: the rectangle it covers and the cells that lay under it,
// put back when the window is removed or the session ends.
#pragma once

#include <vector>

#include "screen.h"

struct ODWindow {
  door::Rect rect;
  std::vector<door::Cell> saved;
};
