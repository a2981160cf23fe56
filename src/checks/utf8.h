// What both reports need of text that came from outside the program (the
// command line, the machine's files): that it is UTF-8, which a strict
// JSON reader requires and a terminal expects.
#pragma once

#include <string>

// Whether `text` is UTF-8 throughout: no stray continuation byte, no
// sequence cut short, none longer than it needs (overlong), no surrogate
// and nothing above U+10FFFF.
bool is_utf8(const std::string& text);

// `text` with each byte that is not part of a UTF-8 sequence replaced by
// U+FFFD, the replacement character; UTF-8 text comes back as it was.
std::string as_utf8(const std::string& text);
