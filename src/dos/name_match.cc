/*
 * Turns a DOS name part into the host's spelling and picks the directory names that match it apart
 * from letter case. SmallForm defines which letters have a case, and both the comparison and the
 * small spelling rest on it. HostNamesOf ranks the matches, and PickHostName takes the first.
 */
#include "dos/name_match.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "ground/cp437.h"

namespace dos {

namespace {

char32_t SmallForm(char32_t c) {
  // Both ranges lie 0x20 below their small forms; U+00D7 is skipped because adding 0x20 would turn
  // the multiplication sign into the division sign.
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

std::string_view WithoutTrailingBlanks(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

}  // namespace

// The point goes only if it is the first one and ends the part: "A.B." keeps its last point, and
// ".." stays whole.
std::string HostSpelling(std::string_view part, PartBytes bytes) {
  part = WithoutTrailingBlanks(part);
  // An empty extension is no extension: "ROT." and "ROT  ." are "ROT".
  if (part.size() > 1 && part.find('.') == part.size() - 1)
    part = WithoutTrailingBlanks(part.substr(0, part.size() - 1));
  if (bytes == PartBytes::kHost) return std::string(part);
  std::string host;
  for (char b : part) {
    const auto byte = static_cast<uint8_t>(b);
    if (byte < 0x80)
      host += b;
    else
      AppendUtf8(Cp437ToUnicode(byte), host);
  }
  return host;
}

bool SameButForCase(std::string_view a, std::string_view b) {
  // A letter and its small form take the same bytes.
  if (a.size() != b.size()) return false;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {  // ASCII, the most names: a byte each, no decoding
      if (SmallForm(x) != SmallForm(y)) return false;
      ++i, ++j;
    } else if (SmallForm(DecodeUtf8(a, i)) != SmallForm(DecodeUtf8(b, j))) {
      return false;
    }
  }
  // Both must be used up: malformed bytes could let one index reach its end before the other.
  return i == a.size() && j == b.size();
}

std::string SmallSpelling(std::string_view name) {
  std::string small;
  for (size_t at = 0; at < name.size();) {
    const size_t start = at;
    const char32_t c = DecodeUtf8(name, at);
    if (c >= kStrayByte || SmallForm(c) == c)
      small.append(name.substr(start, at - start));
    else
      AppendUtf8(SmallForm(c), small);
  }
  return small;
}

std::vector<std::string> HostNamesOf(const std::vector<std::string>& names, const std::string& wanted, size_t most) {
  const std::string small = SmallSpelling(wanted);
  std::vector<std::string> found;
  // The names most often meant, each found by bytes alone before any is compared letter by letter.
  for (const std::string* spelling : {&wanted, &small})
    if ((found.empty() || found[0] != *spelling) && std::find(names.begin(), names.end(), *spelling) != names.end())
      found.push_back(*spelling);
  // `most` stops the search but does not cut the result: with 1, both spellings still come back if
  // both exist.
  if (found.size() >= most) return found;
  const size_t likeliest = found.size();
  for (const std::string& name : names)
    if (name.size() == wanted.size() && name != wanted && name != small && SameButForCase(name, wanted))
      found.push_back(name);
  // Only the names after the likeliest are sorted, so the choice among them does not hang on the
  // directory's listing order.
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(likeliest), found.end());
  return found;
}

bool PickHostName(const std::vector<std::string>& names, const std::string& wanted,
                  std::string& found) {
  std::vector<std::string> all = HostNamesOf(names, wanted, 1);
  if (all.empty()) return false;
  found = std::move(all.front());
  return true;
}

}  // namespace dos
