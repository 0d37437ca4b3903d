// Settling one ticket against the race's results.
#pragma once

char TicketPayoff();  // settles Ticket, adds winnings to PDat.CashOnHand, shows the verdict; returns 1
// The payoff's last step: shows and settles every ticket of the race just run, each exactly once even
// when a session broken off during the payoff resumes it.
void PayTickets();
