// Stand-ins for activities that are still being built, so that every branch links. Each group is
// removed by the activity that replaces it; the file goes when the last group does.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdio>
#include <cstdlib>

#include "state.h"


// ---- betting (menu, bet entry, tickets, payoff)
// ---- end of group
