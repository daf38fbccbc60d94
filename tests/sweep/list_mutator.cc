/*
 * Builds one list file as a string of bytes, with each choice drawn from a single generator seeded
 * by the sweep's seed, the list's number and the attempt. The starting text is either put together
 * from the tables or taken from a real list, and then passes through up to four mutations, each
 * working on the result of the one before. The helpers therefore have to cope with whatever an
 * earlier step left, an empty list included. A separate test tells the caller whether the finished
 * text names a device that must not be reached.
 */
#include "sweep/list_mutator.h"

#include <algorithm>
#include <random>

namespace sweep {

namespace {

using Random = std::mt19937_64;

// Besides being written as the first field, a count of one or two digits steers how many entries
// Composed adds; the other spellings leave that number to chance.
const char* const kCounts[] = {
    "0",    "1",     "2",     "2.5",   "3",      "4",     "13",    "24",         "25",         "26",
    "-1",   "abc",   "&H19",  "&H1A",  "&O31",   "&31",   "1D1",   "2.5E0",      "25%",        "2.5%",
    "1E39", "1E-50", "1e-45", "3E",    "+3",     "  4",   "3!",    "2#",         "70000&",     "",
    "1.",   "0.5",   "-0",    "&HFFFF", "&H-2",  "1D309", ".",     "3 entries",  "25\tfiles",  "&H",
    "99999999999999999999", "0.000000000000000000000000000001E31", "5 ,", "\"3\"", "1.5D+1",
};

// Only the bare spellings that Composed compares with get base names. "BOTH " with its blank and
// the quoted form count as other keywords there and get full names.
const char* const kKeywords[] = {"BOTH", "both", "Both", "SCR", "scr", "BBS", "bbs", "ALL", "",
                                 "BOTH ", "\"BOTH\"", "BO TH", "\tSCR", "X", "BOTH,SCR"};

// Base names for BOTH, SCR and BBS (the extension is added).
const char* const kBaseNames[] = {
    "MENU",        "menu",          "Menu",         "MENUA",           "menub",          "MENUC",
    "MENUD",       "SCREENS\\MENU", "screens/menu", "SCREENS\\E7",     "SCREENS\\E25",   ".\\MENUA",
    "..\\BBS\\MENUA", "..\\OTHER\\MENU", "..\\OTHER\\X", "SCREENS\\OLD\\X", "SCREENS\\..\\MENUA", "MY MENU",
    "\"MY MENU\"",  "MY MENU  ",     "READONLY",     "DIR",             "LINK",           "EMPTY",
    "BIG",         "BLOCK",         "A.B",          "\x90" "CRAN",     "LONGNAME12",     "NUL",
    "CON",         "SCREENS\\NUL",  "MISSING",      "NODIR\\X",        "C:MENUA",        "C:\\NOWHERE\\X",
    "\\NOWHERE\\X", "*",            "MENU?",        "  MENUA",         "\tMENUB",        "..",
    ".",           "",              "\"A,B\"",      "KYBD:",           "SCREENS\\\\MENU", "SCREENS\\",
};

// Full names for any other keyword (used as written).
const char* const kFullNames[] = {
    "NEWS.TXT",  "ONE.TXT",          "TWO.TXT",      "MENU.BBS",     "MENUA.SCR",  "menub.bbs",
    "EMPTY.BBS", "BIG.BBS",          "BLOCK.SCR",    "A.B.C",        "NUL",        "NUL.TXT",
    "CON",       "..\\OTHER\\X.BBS", "DIR.BBS",      "LINK.BBS",     "LINK.SCR",   "READONLY.BBS",
    "ROTATE.LST", "MY MENU.BBS",     "\x90" "CRAN.BBS", "LONGNAME12.BBS", "MISSING.TXT", "SCREENS",
};

// The "\0" entry is an empty C string to the code that reads it; Token turns it into one NUL byte.
const char* const kTokens[] = {"\r\n", "\r", "\n", "\x1a", "\"", ",", " ", "\t", "\0", ".", "..", "\\", "/",
                               ":", "*", "?", "&H", "&O", "&", "E", "D", "%", "#", "!", "-", "+", "C:",
                               "..\\", "\xff", "\x90", "25", "26", "BOTH", "NUL", "CON"};

// For n = 0 the result is 0, which is no valid index, so callers rule out an empty container
// first.
size_t Pick(Random& random, size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); }

// N comes from the array itself, so a table can grow without a change here, though a new row
// shifts what existing seeds draw.
template <class T, size_t N>
const T& PickFrom(Random& random, const T (&table)[N]) {
  return table[Pick(random, N)];
}

bool Chance(Random& random, unsigned percent) { return Pick(random, 100) < percent; }

std::string Token(Random& random) {
  const char* token = PickFrom(random, kTokens);
  return *token == '\0' ? std::string(1, '\0') : std::string(token);
}

// Out of 20 draws, 14 give CR LF, two CR, two a comma, one LF and one LF CR. The comma puts two
// fields on one line.
const char* LineEnd(Random& random) {
  const unsigned style = static_cast<unsigned>(Pick(random, 20));
  return style < 14 ? "\r\n" : style < 16 ? "\r" : style < 18 ? "," : style == 18 ? "\n" : "\n\r";
}

// A list from the tables: a count, a keyword, a target and the entries.
std::string Composed(Random& random) {
  const std::string keyword = PickFrom(random, kKeywords);
  const bool named = keyword == "BOTH" || keyword == "both" || keyword == "Both" || keyword == "SCR" ||
                     keyword == "scr" || keyword == "BBS" || keyword == "bbs";
  auto name = [&] { return std::string(named ? PickFrom(random, kBaseNames) : PickFrom(random, kFullNames)); };
  // In 70 lists of 100 the line end drawn once is used throughout; in the others each field draws
  // its own.
  const bool uniform = Chance(random, 70);
  const char* end = LineEnd(random);
  auto next = [&] { return uniform ? end : LineEnd(random); };
  const std::string count = PickFrom(random, kCounts);
  std::string list = count + next() + keyword + next() + name() + next();
  // Mostly as many entries as a plain count asks for, else any number.
  const bool plain = !count.empty() && count.size() <= 2 && count.find_first_not_of("0123456789") == std::string::npos;
  // The length test in `plain` keeps std::stoul from throwing on the empty count or the 20-digit
  // one. "24" mostly gives 24 or 25 entries, and "26" is capped to 25 and gives 25 or 26, so a
  // list may hold one entry more than its count. Otherwise there are 0 to 5 entries, or 0 to 27
  // one time in five.
  const size_t entries = plain && Chance(random, 70) ? std::min<size_t>(std::stoul(count), 25) + Pick(random, 2)
                                                     : Pick(random, Chance(random, 20) ? 28 : 6);
  for (size_t i = 0; i < entries; ++i) list += name() + next();
  if (Chance(random, 10)) list += "stray notes after the list" + std::string(next());
  if (Chance(random, 30)) list += '\x1a';
  return list;
}

// Cuts after LF only and keeps the line ends, so Joined gives back the same bytes. "1\r\nBOTH\rM"
// makes two lines, "1\r\n" and "BOTH\rM"; a list with CR alone is one line.
std::vector<std::string> Lines(const std::string& list) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '\n') continue;
    lines.push_back(list.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < list.size()) lines.push_back(list.substr(start));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& line : lines) list += line;
  return list;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text. When LF becomes CR LF, the new LF would otherwise
  // be found again without end. `from` must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text of a line without its line end.
std::string Bare(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
  return line.substr(0, end);
}

std::string LineMutation(Random& random, std::string list) {
  std::vector<std::string> lines = Lines(list);
  if (lines.empty()) return list;
  // Both draws may hit the same line; the cases below then work on that line alone.
  const size_t a = Pick(random, lines.size()), b = Pick(random, lines.size());
  // Empty when the last line has no line end, and then the rebuilt line has none either.
  const std::string end = lines[a].substr(Bare(lines[a]).size());
  switch (Pick(random, 8)) {
    case 0:
      // If the last line has no line end, moving it up runs it into its neighbour: "A\r\n" and "B"
      // become "BA\r\n".
      std::swap(lines[a], lines[b]);
      break;
    case 1: {
      const std::string copy = lines[b];
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(a), copy);
      break;
    }
    case 2:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a));
      break;
    case 3:
      // Line b also stays where it was: "M\r\n" and "A\r\n" become "M,A\r\n" and "A\r\n".
      lines[a] = Bare(lines[a]) + "," + lines[b];
      break;
    case 4:
      // Three times in ten the closing quote is left out.
      lines[a] = "\"" + Bare(lines[a]) + (Chance(random, 70) ? "\"" : "") + end;
      break;
    case 5:
      lines[a] = std::string(Chance(random, 50) ? " \t " : "  ") + Bare(lines[a]) + "   " + end;
      break;
    case 6:
      // Always the first line, where the count stands, whichever lines were drawn.
      lines[0] = std::string(PickFrom(random, kCounts)) + lines[0].substr(Bare(lines[0]).size());
      break;
    default:
      lines[a] = Bare(lines[a]) + " " + Bare(lines[b]) + end;
      break;
  }
  return Joined(lines);
}

std::string ByteMutation(Random& random, std::string list) {
  // May equal the size, so that insertions can also append and an empty list can be mutated.
  // Erasing there does nothing, but overwriting a byte needs the bounds check below.
  const size_t at = Pick(random, list.size() + 1);
  switch (Pick(random, 6)) {
    case 0:
      if (at < list.size()) list[at] = static_cast<char>(random() & 0xFF);
      break;
    case 1:
      list.insert(at, Token(random));
      break;
    case 2:
      list.erase(at, 1 + Pick(random, 3));
      break;
    case 3:
      // Repeats up to 12 bytes of the list elsewhere in it; a piece that starts at the very end is
      // empty and changes nothing.
      list.insert(at, list.substr(Pick(random, list.size() + 1), 1 + Pick(random, 12)));
      break;
    case 4:
      list.resize(at);
      break;
    default:
      list.insert(at, 1, static_cast<char>(random() & 0xFF));
      break;
  }
  return list;
}

std::string FileMutation(Random& random, std::string list) {
  switch (Pick(random, 5)) {
    case 0:
      return ReplaceAll(list, "\r\n", "\n");
    case 1:
      return ReplaceAll(list, "\r\n", "\r");
    case 2:
      return list.insert(Pick(random, list.size() + 1), 1, '\x1a');
    case 3:
      // A field longer than a counted string holds, or just past a block.
      return list.insert(Pick(random, list.size() + 1), std::string(Chance(random, 20) ? 33000 : 600, 'L'));
    default:
      // An LF that already follows a CR gets another, so CR LF becomes CR CR LF.
      return ReplaceAll(list, "\n", "\r\n");
  }
}

// A third of the lists stay as made, a third get one mutation, the rest
// two to four.
std::string Mutated(Random& random, std::string list) {
  const size_t roll = Pick(random, 3);
  const size_t mutations = roll == 0 ? 0 : roll == 1 ? 1 : 2 + Pick(random, 3);
  for (size_t i = 0; i < mutations; ++i) {
    // Of ten draws, five change bytes, four change lines and one the whole file.
    const size_t kind = Pick(random, 10);
    list = kind < 5 ? ByteMutation(random, std::move(list))
           : kind < 9 ? LineMutation(random, std::move(list))
                      : FileMutation(random, std::move(list));
  }
  return list;
}

}  // namespace

std::string MakeList(uint64_t seed, uint64_t index, int attempt, const std::vector<std::string>& bases) {
  // The unsigned arithmetic wraps on overflow. Neighbouring numbers lie 1000003 apart, so the
  // sweep's attempts 0 to 99 for one number do not run into those of the next.
  Random random(seed * 0x9E3779B97F4A7C15ull + index * 1000003ull + static_cast<uint64_t>(attempt));
  // Without bases the list is always composed, which also keeps the index below off an empty
  // vector.
  const bool composed = bases.empty() || Chance(random, 60);
  return Mutated(random, composed ? Composed(random) : bases[Pick(random, bases.size())]);
}

// Searches for the letters anywhere, not for whole names, so "Common.txt" is refused for its COM.
// Only a to z are raised; other bytes stay as they are.
bool AvoidsHardwareDevices(std::string_view list) {
  std::string upper(list);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* device : {"AUX", "COM", "PRN", "LPT"})
    if (upper.find(device) != std::string::npos) return false;
  return true;
}

}  // namespace sweep
