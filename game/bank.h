// The bank: loans within the day's credit line.
#pragma once

void GoToBank();
