// The art checks on screens built in the tests: each screen's findings,
// an entry's pair, and the same bytes across entries.
#include "check/art_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/utf8_text.h"
#include "support/sauce_bytes.h"

namespace {

// Feeds screens built as byte strings through SeeScreen, ReadAsUtf8 and CheckArt, and compares
// what they report with literal expectations. Single screens and the UTF-8 reading are
// table-driven; the last test wraps SeeScreen's results in entries and hands the whole list to
// CheckArt, since pairs and repeated bytes show only across screens. Findings are compared as full
// text in order, so a change of wording or of the order of checks fails here too. The ending below
// starts with its colon, so that it follows both "is empty" and "shows nothing but blanks".
constexpr char kBlank[] =
    ": a caller is shown a blank screen; draw the screen into it, or take the entry out of the list";

// The last row ends in CR LF as well, so 27 rows carry 27 line ends; the "tall" case expects that
// to count as 27 rows, not 28.
std::string Rows(int rows, const std::string& row) {
  std::string text;
  for (int i = 0; i < rows; ++i) text += row + "\r\n";
  return text;
}

// Code page 437 art: a frame of double lines and a shaded block.
const std::string kArt = "\x1b[1;36m\xc9\xcd\xcd\xbb\r\n\xba\xb0\xb1\xba\r\n\xc8\xcd\xcd\xbc\x1b[0m\r\n";

// Limits are met from both sides: 24 rows pass, while 27 lose 27 - 25 = 2 off the top. One screen
// may have several findings, expected as width, height, then SAUCE. The byte count offered to
// truncate stops before the 0x1a, hence 3 for "art". The literal "x\xc2\x9b" is split before "2J"
// because a hex escape would otherwise take in the 2 as a further digit.
TEST(ArtFindings, EachScreenAlone) {
  struct {
    const char* what;
    std::string file;
    std::vector<std::string> findings;
  } cases[] = {
      {"code page 437 art", kArt, {}},
      {"a text", Rows(24, "Welcome to the board"), {}},
      {"empty", "", {std::string("is empty") + kBlank}},
      {"blanks", "\x1b[2J\r\n   \r\n", {std::string("shows nothing but blanks") + kBlank}},
      {"wide text",
       std::string(81, '-') + "\r\n",
       {"is 81 columns wide: a caller's 80-column terminal wraps each row past column 80 onto the next, and some "
        "boards cut it there; keep it to 80 columns"}},
      {"tall",
       Rows(27, "line"),
       {"is 27 rows tall: its first 2 rows scroll off a caller's 25-row screen before the last is shown; keep it "
        "to 25 rows"}},
      {"one row too tall, by SAUCE",
       "art\x1a" + test::SauceBytes({.tInfo1 = 160, .tInfo2 = 26}),
       {"is 160 columns wide (by its SAUCE record): a caller's 80-column terminal wraps each row past column 80 "
        "onto the next, and some boards cut it there; keep it to 80 columns",
        "is 26 rows tall (by its SAUCE record): its first row scrolls off a caller's 25-row screen before the last "
        "is shown; keep it to 25 rows",
        "ends in a SAUCE record (font IBM VGA): some boards send it to callers, who then see its text after the "
        "art; keep the art alone, its first 3 bytes (truncate -s 3 FILE)"}},
      {"SAUCE with names and comments",
       kArt + "\x1a" +
           test::SauceBytes({.title = "Welcome \x8e",
                             .author = "Ann",
                             .group = "Kestrel\x1b[2J",
                             .font = "",
                             .comments = {"one", "two"}}),
       {"ends in a SAUCE record (title \"Welcome \xc3\x84\", author Ann, group Kestrel\\x1b[2J) and 2 lines of "
        "comments: some boards send it to callers, who then see its text after the art; keep the art alone, its "
        "first " +
        std::to_string(kArt.size()) + " bytes (truncate -s " + std::to_string(kArt.size()) + " FILE)"}},
      {"LF alone",
       "one\ntwo\r\nthree\n",
       {"has 2 lines ending in LF alone: a caller's terminal takes LF one row down without going back to column "
        "1, so the lines after it step to the right; save it with CR LF line ends (unix2dos)"}},
      {"UTF-8",
       "\x1b[36m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 caf\xc3\xa9\r\n",
       {"is UTF-8, not code page 437: a caller's terminal shows each of its 4 characters beyond ASCII as two or "
        "three others (the first, \xe2\x95\x94, as \xce\x93\xc3\xb2\xc3\xb6); convert it: iconv -f UTF-8 -t "
        "CP437"}},
      {"UTF-8 with a C1 control",
       "x\xc2\x9b"
       "2J",
       {"is UTF-8, not code page 437: a caller's terminal shows each of its 1 character beyond ASCII as two or "
        "three others (the first, \\xc2\\x9b, as \xe2\x94\xac\xc2\xa2); convert it: iconv -f UTF-8 -t CP437"}},
  };
  // Whole vectors are compared, so a missing, extra or reordered finding fails the case.
  for (const auto& c : cases) EXPECT_EQ(SeeScreen(c.file).findings, c.findings) << c.what;
}

// Code page 437 is told from UTF-8 by content: every byte from 0x80 up in
// a valid sequence, and at least one.
TEST(ArtFindings, Utf8ToldFromCodePage437) {
  // `characters` counts only those beyond ASCII, and `first` is the byte offset of the first of
  // them: 3 in "MEN\xc3\x9c", past the three letters. Both are 0 when the text is not UTF-8, even
  // if a valid sequence came before the bad byte, as in \xc4\xb3\xb3.
  struct {
    std::string bytes;
    bool utf8;
    size_t characters, first;
  } cases[] = {
      {"plain ASCII", false, 0, 0},
      {"MEN\xc3\x9c", true, 1, 3},                // MENÜ saved as UTF-8
      {"MEN\x9a", false, 0, 0},                   // MENÜ in code page 437
      {"\xc9\xcd\xcd\xbb", false, 0, 0},          // ╔══╗ in code page 437
      {"\xc4\xb3", true, 1, 0},                   // ─│ in code page 437 happens to be ĳ
      {"\xc4\xb3\xb3", false, 0, 0},              // but not once a third follows
      {"\xdb\xdb\xdb\xb0\xb1\xb2", false, 0, 0},  // blocks and shades
      {"ok \xf0\x9f\x98\x80 \xe2\x95\x94", true, 2, 3},
      {"\xed\xa0\x80", false, 0, 0},  // a surrogate
      {"\xc0\xaf", false, 0, 0},      // an overlong form
      {"\xe2\x95", false, 0, 0},      // cut short
  };
  for (const auto& c : cases) {
    const Utf8Text text = ReadAsUtf8(c.bytes);
    EXPECT_EQ(text.utf8, c.utf8) << c.bytes;
    EXPECT_EQ(text.characters, c.characters) << c.bytes;
    EXPECT_EQ(text.first, c.first) << c.bytes;
  }
}

// No bytes leaves the art unset, which differs from an empty string: that is still read by
// SeeScreen and found empty.
ScreenFile Screen(std::string name, const std::optional<std::string>& bytes) {
  return {std::move(name), bytes ? std::optional<ScreenArt>(SeeScreen(*bytes)) : std::nullopt, {}};
}

TEST(ArtFindings, PairsAndTheSameBytesAcrossEntries) {
  // 29 + 8 * 29 = 261 bytes, 9 times kArt's 29, so entry 1's pair is reported.
  const std::string big = kArt + std::string(8 * kArt.size(), 'x');  // more than 8 times kArt
  // One byte more than kArt, enough that the two do not count as the same bytes.
  const std::string other = kArt + "!";
  // 30 + 7 * 30 = 240 bytes, exactly 8 times 30: entry 2 must give no pair finding, which pins the
  // limit as "more than".
  const std::string justEight = other + std::string(7 * other.size(), 'x');  // 8 times `other`, no more
  const std::vector<EntryScreens> entries = {
      {1, Screen("S\\A.bbs", kArt), Screen("S\\A.scr", big)},
      {2, Screen("S\\B.bbs", other), Screen("S\\B.scr", justEight)},
      {3, Screen("S\\C.bbs", kArt), Screen("S\\C.scr", "")},
      {4, Screen("S\\D.bbs", std::nullopt), Screen("S\\D.scr", big)},
      {5, Screen("S\\E.bbs", kArt), Screen("S\\E.scr", "")},
      {6, Screen("S\\F.bbs", other), std::nullopt},
  };
  // Reported on the smaller screen, here the entry's first, and naming the larger.
  const std::string pair = "holds " + std::to_string(kArt.size()) +
                           " bytes of art, and S\\A.scr, the entry's other "
                           "screen, " +
                           std::to_string(big.size()) +
                           ", more than 8 times as many: callers shown the "
                           "one see another screen than those shown the other; make sure both are the same screen";
  // `entry` carries the number, the possessive and the screen's name, such as "1's S\\A.bbs";
  // `times` counts every entry holding the bytes, the first included.
  const auto same = [](const char* entry, const char* times) {
    return std::string("holds the same bytes as entry ") + entry + ": that screen is drawn " + times +
           " as often as a screen of one entry; make it a screen of its own, or take the entry out of the list";
  };
  // Entries 1, 3 and 5 share kArt, so 3 and 5 each say "3 times" and point to entry 1, which gets
  // no such finding itself. The empty screens of 3 and 5 are alike too but are reported only as
  // empty, and they raise no pair finding beside their art. Within an entry, a screen's own
  // findings precede those about the same bytes, even when they concern the second screen.
  const std::vector<ArtFinding> expected = {
      {1, false, pair},
      {3, true, std::string("is empty") + kBlank},
      {3, false, same("1's S\\A.bbs", "3 times")},
      {4, true, same("1's S\\A.scr", "twice")},
      {5, true, std::string("is empty") + kBlank},
      {5, false, same("1's S\\A.bbs", "3 times")},
      {6, false, same("2's S\\B.bbs", "twice")},
  };
  const std::vector<ArtFinding> found = CheckArt(entries);
  // Must stop the test on a mismatch: the loop runs to found.size() and would read past the end of
  // `expected` if there were more findings.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].entry, expected[i].entry) << i;
    EXPECT_EQ(found[i].second, expected[i].second) << i;
    EXPECT_EQ(found[i].text, expected[i].text) << i;
  }
}

}  // namespace
