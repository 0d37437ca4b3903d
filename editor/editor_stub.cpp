// Until the editors land their entry points live in game/pending.cpp; this keeps the library non-empty.
#include "editor.h"
