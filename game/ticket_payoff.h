// Settling one ticket against the race's results.
#pragma once

char TicketPayoff();  // settles Ticket, adds winnings to PDat.CashOnHand, shows the verdict; returns 1
