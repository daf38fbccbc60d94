/*
 * Lays out a SAUCE record as bytes by appending each field in the order of the format. The two
 * helpers give every field a fixed width, so the record's length does not depend on the values.
 */
#include "support/sauce_bytes.h"

#include <algorithm>

namespace test {

namespace {

void Text(std::string& out, const std::string& text, size_t size, char pad) {
  out += text.substr(0, size);
  out.append(size - std::min(size, text.size()), pad);
}

// Lowest byte first: 80 in two bytes gives 50 00 in hex.
void Number(std::string& out, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string SauceBytes(const SauceFields& fields) {
  std::string out;
  if (!fields.comments.empty()) {
    out += "COMNT";
    for (const std::string& line : fields.comments) Text(out, line, 64, ' ');
  }
  out += "SAUCE00";
  Text(out, fields.title, 35, ' ');
  Text(out, fields.author, 20, ' ');
  Text(out, fields.group, 20, ' ');
  Text(out, fields.date, 8, ' ');
  Number(out, fields.fileSize, 4);
  Number(out, fields.dataType, 1);
  Number(out, fields.fileType, 1);
  Number(out, fields.tInfo1, 2);
  Number(out, fields.tInfo2, 2);
  Number(out, 0, 2);  // TInfo3
  Number(out, 0, 2);  // TInfo4
  // A count set by the test wins over the number of lines, so the record can disagree with its
  // comment block.
  Number(out, fields.commentCount.value_or(static_cast<uint8_t>(fields.comments.size())), 1);
  Number(out, fields.flags, 1);
  Text(out, fields.font, 22, '\0');
  return out;
}

}  // namespace test
