// Tickets: cost, the paper ticket on screen, confirmation, the pools and the ticket file.
#pragma once

#include <cstdint>

char CalculateTicketValue();           // sets Ticket.TotalCost; 0 payable, 1 refused
char DisplayTicket(char (*prompt)());  // draws Ticket, runs prompt, removes it; returns prompt's value
char TicketCorrect();                  // 0 = yes, buy; 1 = no or post time
char ViewTicketPause();                // 1 after a key
void UpdatePlayerBets();               // adds Ticket to the day's pools
int SaveTicket();                      // appends Ticket to the ticket file; 0
char GetTicket(std::uint32_t offset);  // 1 with the record in Ticket; 0 when there is none
void OutOfMoney();                     // the no-cash window
// At a race's set-up: removes the ticket file of the previous race; daily-double tickets bought in the
// first race survive into the second.
void RemoveTicketFile();
