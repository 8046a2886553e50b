#include "host/log.h"

#include <cstdarg>
#include <cstdio>

std::deque<std::string> messagelog;
void (*logsink)(const char *text) = nullptr;

void logmsg(const char *format, ...) {
    // vsnprintf cuts an over-long message at 1023 characters and terminates it.
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) text[0] = 0;

    for (char *c = text; *c; c++)
        if (*c == '\n') *c = ' ';

    // The bound is tested before the append, so the list peaks at 501.
    if (messagelog.size() > 500) messagelog.pop_front();
    messagelog.emplace_back(text);
    if (logsink) logsink(text);
}

std::string quotetext(const std::string &text) {
    const size_t shown = 40;
    std::string out;
    size_t n = text.size() < shown ? text.size() : shown;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > shown) out += "...";
    return out;
}
