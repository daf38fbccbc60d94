// What the checker echoes is safe at a terminal: control characters and
// bytes that are no UTF-8 are escaped, everything else shown as it is.
#include <gtest/gtest.h>

#include <string>

#include "check/findings.h"

namespace {

TEST(ShownText, HostTextEscapesControlsAndStrayBytes) {
  struct {
    std::string text, shown;
  } cases[] = {
      {"menu.bbs", "menu.bbs"},
      {"m\xc3\xa9nu \xe2\x95\x94 \xf0\x9f\x98\x80", "m\xc3\xa9nu \xe2\x95\x94 \xf0\x9f\x98\x80"},  // é, ╔, an emoji
      {"a\x1b]0;title\x07" "b", "a\\x1b]0;title\\x07b"},
      {"\x1b[2J", "\\x1b[2J"},
      {"tab\there\nnew\rline\x7f", "tab\\x09here\\x0anew\\x0dline\\x7f"},
      {"c1 \xc2\x9b" "2J \xc2\x85 \xc2\xa0", "c1 \\xc2\\x9b2J \\xc2\\x85 \xc2\xa0"},  // CSI, NEL; no-break space stays
      {"stray \xff \x9b \xc3", "stray \\xff \\x9b \\xc3"},
      {"overlong \xc0\x9b \xe0\x80\x9b, surrogate \xed\xa0\x80",
       "overlong \\xc0\\x9b \\xe0\\x80\\x9b, surrogate \\xed\\xa0\\x80"},
      {std::string("nul \0 byte", 10), "nul \\x00 byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownHostText(c.text), c.shown) << c.shown;
  EXPECT_EQ(ShownHostPath("/bbs/\x1b[2J.lst", "/bbs"), "\\x1b[2J.lst");
  EXPECT_EQ(ShownHostPath("/srv/\xff/menu", "/bbs"), "/srv/\\xff/menu");
}

// A DOS name is code page 437: bytes from 0x80 up are glyphs (0x9B is ¢),
// its control bytes are escaped.
TEST(ShownText, DosNamesEscapeControlBytesOnly) {
  EXPECT_EQ(ShownDosName("MENU\x9b.BBS"), "MENU\xc2\xa2.BBS");
  EXPECT_EQ(ShownDosName("M\x1b[2JENU"), "M\\x1b[2JENU");
  EXPECT_EQ(ShownDosName("X\x1b]0;t\x07\x7f"), "X\\x1b]0;t\\x07\\x7f");
}

// A field's bytes as read: a byte-order mark, which is UTF-8 and which a
// terminal shows as nothing, is escaped with every byte beyond ASCII.
TEST(ShownText, BytesAsReadEscapeAllButPrintableAscii) {
  EXPECT_EQ(ShownBytes("\xef\xbb\xbf" "3"), "\\xef\\xbb\\xbf3");
  EXPECT_EQ(ShownBytes("\"3\"\t\x7f\x80\xe9"), "\"3\"\\x09\\x7f\\x80\\xe9");
}

TEST(ShownText, ANumberTakesItsNounInTheNumberThatFits) {
  EXPECT_EQ(Quantity(1, "entry", "entries"), "1 entry");
  EXPECT_EQ(Quantity(0, "entry", "entries"), "0 entries");
  EXPECT_EQ(Quantity(1, "byte"), "1 byte");
  EXPECT_EQ(Quantity(2, "byte"), "2 bytes");
}

TEST(ShownText, FindingsShowTheListNameEscaped) {
  Findings findings;
  findings.Add(2, Severity::kWarning, "text");
  EXPECT_EQ(FormatFindings("a\x1b]0;x\x07.lst", findings), "a\\x1b]0;x\\x07.lst:2: warning: text\n");
}

}  // namespace
