/*
 * Turns names, paths and file bytes into text that cannot drive the terminal, and builds messages
 * from them. Three functions differ in how they read a byte from 0x80 up: as a code page 437
 * glyph, as part of a UTF-8 character, or as nothing printable. They share one test for control
 * characters and one escape form. ShownHostPath shortens a path before escaping it, and
 * RefusedLinkText puts such paths into whole sentences.
 */
#include "ground/shown_text.h"

#include <cstdint>

#include "ground/cp437.h"

namespace {

// A control character (C0, DEL, C1), which a terminal would act on.
bool Control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The cast to uint8_t keeps a byte from 0x80 up from becoming a negative index where char is
// signed. Byte 0x1B gives \x1b.
void AppendEscaped(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    out.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0x0F]);
  }
}

}  // namespace

std::string ShownDosName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80 && Control(byte))  // from 0x80 up, code page 437 has glyphs only
      AppendEscaped(std::string_view(&c, 1), shown);
    else if (byte < 0x80)
      shown += c;
    else
      AppendUtf8(Cp437ToUnicode(byte), shown);
  }
  return shown;
}

std::string ShownHostText(std::string_view text) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    // DecodeUtf8 moves `at`, so the span from `start` holds exactly the bytes of one character, or
    // a single stray byte. U+0085 arrives as two bytes and is shown as \xc2\x85.
    const size_t start = at;
    const char32_t c = DecodeUtf8(text, at);
    const std::string_view bytes = text.substr(start, at - start);
    if (c >= kStrayByte || Control(c))
      AppendEscaped(bytes, shown);
    else
      shown += bytes;
  }
  return shown;
}

std::string ShownBytes(std::string_view bytes) {
  std::string shown;
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    // Bytes are judged one by one with no decoding, so even a valid UTF-8 letter comes out as
    // escapes.
    if (byte < 0x80 && !Control(byte))
      shown += bytes[at];
    else
      AppendEscaped(bytes.substr(at, 1), shown);
  }
  return shown;
}

std::string Quantity(uint64_t n, std::string_view one, std::string_view many) {
  std::string text = std::to_string(n) + " ";
  // Only 1 takes the singular; zero reads "0 files".
  if (n == 1) return text.append(one);
  return many.empty() ? text.append(one).append("s") : text.append(many);
}

std::string ShownHostPath(std::string_view path, std::string_view workingDirectory) {
  // The comparison is on the raw bytes, before escaping; an empty working directory means the path
  // is shown whole.
  if (workingDirectory.empty() || path.substr(0, workingDirectory.size()) != workingDirectory)
    return ShownHostText(path);
  const std::string_view rest = path.substr(workingDirectory.size());
  if (rest.empty()) return ".";
  // A working directory such as "/" already ends in the separator, so none is left to strip from
  // the rest.
  if (workingDirectory.back() == '/') return ShownHostText(rest);
  if (rest.front() == '/') return ShownHostText(rest.substr(1));
  // The prefix ended inside a name: with working directory "/home/a", the path "/home/ab" leaves
  // "b" and is not below it.
  return ShownHostText(path);
}

// The cases run from the most particular to the most general, and their order matters: `unread` is
// tested first because such a file may also have an empty `pointsTo`, and the hard-link case must
// precede the plain file case, which would otherwise take it. What remains is a link with a target
// to show.
std::string RefusedLinkText(const RefusedLink& link, std::string_view workingDirectory) {
  const std::string shown = ShownHostPath(link.path, workingDirectory);
  const std::string holder = "user " + std::to_string(link.holder) + "'s";
  const std::string owned = " of user " + std::to_string(link.owner) + "'s";
  constexpr std::string_view kLinkedIn =
      " with more than one name (hard links), in a directory that another account than its owner may write";
  if (link.unread)  // perhaps moved in by that account from where it could not read it
    return shown + " is a file" + owned + " that an account which may write its directory, or one on the way to "
           "it, may not read: a run as root copies no such file into a screen, as that account could have moved it "
           "there from elsewhere; let every account read it (chmod o+r), or keep it where no account but root and "
           "its owner may write";
  // Never "give it to that account": a hard link given away would hand over the file it links.
  constexpr std::string_view kPutACopy =
      "; remove that name, or, where the file belongs there, put a copy of that account's own in its place (as that "
      "account: cp to a new name, then mv)";
  if (link.pointsTo.empty() && link.linkedIn)  // perhaps a hard link that account made to another's file
    return shown + " is a file" + owned + std::string(kLinkedIn) +
           ": a run as root uses such a file only where no other account may write its directory, as a hard link "
           "to another's file could be any file" + std::string(kPutACopy);
  if (link.pointsTo.empty())  // a file, perhaps a hard link to it, put in another account's directory
    return shown + " is a file" + owned + " in a directory of " + holder +
           ": a run as root uses a file there only where the directory's owner owns it, as a hard link to "
           "another's file could be any file" + std::string(kPutACopy);
  std::string text = shown + " is a link" + owned;
  // The hard-link wording already speaks of the directory, so its owner is named only without it,
  // and only where it differs from the link's owner.
  if (link.linkedIn) text += std::string(kLinkedIn) + ",";
  else if (link.holder != link.owner) text += " in a directory of " + holder;
  return text + " to " + ShownHostText(link.pointsTo) + ": a run as root will not follow it";
}
