// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>

/// The Unicode character that shows byte `b` on the PC text screen
/// (0x00 to 0x1F and 0x7F as their glyphs, not as control codes).
char32_t Cp437ToUnicode(uint8_t b);

/// Appends the UTF-8 form of `c` to `out`.
void AppendUtf8(char32_t c, std::string& out);

