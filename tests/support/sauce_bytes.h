// A SAUCE record built field by field as its format lays it out, with its
// comment block, for tests that end a screen file in one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct SauceFields {
  std::string title;
  std::string author;
  std::string group;
  std::string date = "19940501";
  uint32_t fileSize = 0;
  uint8_t dataType = 1;  // character art
  uint8_t fileType = 1;  // ANSi
  uint16_t tInfo1 = 80;
  uint16_t tInfo2 = 25;
  uint8_t flags = 0;
  std::string font = "IBM VGA";
  std::vector<std::string> comments;    // a line each, cut or padded to 64 bytes
  std::optional<uint8_t> commentCount;  // the count the record gives; none: the lines'
};

/// The comment block ("COMNT" and its lines, where there are any) and the
/// 128-byte record: texts padded with blanks, the font with NULs, numbers
/// little-endian.
std::string SauceBytes(const SauceFields& fields);

}  // namespace test
