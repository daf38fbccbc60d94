// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The Unicode character that shows byte `b` on the PC text screen
/// (0x00 to 0x1F and 0x7F as their glyphs, not as control codes).
char32_t Cp437ToUnicode(uint8_t b);

/// Appends the UTF-8 form of `c` to `out`.
void AppendUtf8(char32_t c, std::string& out);

/// What DecodeUtf8 gives for a byte that begins no valid UTF-8 sequence:
/// kStrayByte plus the byte, a value that no character takes.
constexpr char32_t kStrayByte = 0x110000;

/// Decodes the UTF-8 character at `at` of `text` and steps past it; a byte
/// that begins no valid sequence (overlong forms and surrogates included)
/// is stepped past alone.
char32_t DecodeUtf8(std::string_view text, size_t& at);
