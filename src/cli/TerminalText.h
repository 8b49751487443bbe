#pragma once

#include <string>
#include <string_view>

// Text from a file or a logger, made safe for a terminal: control characters (C0, DEL, C1)
// appear as \xNN escapes instead of moving the cursor, changing colours or ringing the bell.
// keepLineBreaks: a message of several lines keeps its line feeds.
std::string TerminalText(std::string_view text, bool keepLineBreaks = false);
