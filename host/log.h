// The message log: the program's single diagnostic channel. A bounded list of
// the most recent messages (at most 501), each with its line feeds turned
// into spaces, mirrored into the messages window while it is open.
#pragma once

#include <deque>
#include <string>

void logmsg(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Oldest first.
extern std::deque<std::string> messagelog;

// Called with every new entry after it is stored; the messages window sets it
// while it is open (its addline), null otherwise.
extern void (*logsink)(const char *text);

// A text the user gave, fit to quote back in a message: cut after 40
// characters (marked "..."), control bytes and bytes above 0x7E written as
// \xNN, so a long or binary value cannot flood or garble a line.
std::string quotetext(const std::string &text);
