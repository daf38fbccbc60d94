// Code page 437 told from UTF-8 by content: bytes whose every byte from
// 0x80 up is part of a valid UTF-8 sequence are UTF-8, which code page 437
// text (its block and line characters 0xB0-0xDF above all) almost never is.
#pragma once

#include <cstddef>
#include <string_view>

struct Utf8Text {
  bool utf8 = false;      ///< every byte from 0x80 up forms valid UTF-8, and one does
  size_t characters = 0;  ///< the characters beyond ASCII it holds as UTF-8
  size_t first = 0;       ///< where the first of them starts
};

/// Reads `bytes` (a screen, a name in a list) as UTF-8.
Utf8Text ReadAsUtf8(std::string_view bytes);
