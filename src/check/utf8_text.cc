/*
 * Decodes the bytes in one pass, where a single stray byte rejects the whole text and pure ASCII
 * leaves utf8 false.
 */
#include "check/utf8_text.h"

#include "ground/cp437.h"

Utf8Text ReadAsUtf8(std::string_view bytes) {
  Utf8Text text;
  for (size_t at = 0; at < bytes.size();) {
    const size_t start = at;
    const char32_t c = DecodeUtf8(bytes, at);
    if (c >= kStrayByte) return {};
    if (c < 0x80) continue;
    if (text.characters++ == 0) text.first = start;
  }
  text.utf8 = text.characters > 0;
  return text;
}
