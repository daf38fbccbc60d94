// SAUCE read as its format lays it out, from records the tests build field
// by field: the fields, the flags, and where the art ends.
#include "check/sauce.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sauce_bytes.h"

namespace {

TEST(Sauce, ReadsEveryFieldAndKeepsTheRecordOutOfTheArt) {
  const std::string art = "\x1b[1;34m\xdb\xdb\xb0 hello\r\n";
  // The date, data type and file type are left out here, so the 19940501, 1 and 1 expected below
  // are the builder's defaults. The flags add up to 0x15: bit 0 is iCE colours, bits 1 and 2 hold
  // 2 for nine-pixel letters, and bits 3 and 4 hold 2 for the square aspect ratio.
  const std::string record = test::SauceBytes({.title = "Welcome",
                                               .author = "Ann",
                                               .group = "Kestrel",
                                               .fileSize = static_cast<uint32_t>(art.size()),
                                               .tInfo1 = 132,
                                               .tInfo2 = 300,
                                               .flags = 0x01 | 0x04 | 0x10,  // iCE, 9-pixel letters, square
                                               .font = "IBM VGA50 437",
                                               .comments = {"drawn for the board", "second line"}});
  // The comment block is the five bytes of COMNT plus 64 for each line, and the record is 128, so
  // two lines give 5 + 128 + 128 = 261. Checking this first tells a fault in the builder from one
  // in SplitSauce.
  ASSERT_EQ(record.size(), 5 + 2 * 64 + 128u);
  const std::string file = art + "\x1a" + record;
  const SaucedFile split = SplitSauce(file);
  EXPECT_EQ(split.art, art);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(split.sauce);
  const SauceRecord& sauce = *split.sauce;
  EXPECT_EQ(sauce.title, "Welcome");
  EXPECT_EQ(sauce.author, "Ann");
  EXPECT_EQ(sauce.group, "Kestrel");
  EXPECT_EQ(sauce.date, "19940501");
  EXPECT_EQ(sauce.fileSize, art.size());
  EXPECT_EQ(sauce.dataType, 1);
  EXPECT_EQ(sauce.fileType, 1);
  EXPECT_EQ(sauce.tInfo1, 132);
  EXPECT_EQ(sauce.tInfo2, 300);
  EXPECT_EQ(sauce.comments, 2);
  EXPECT_EQ(split.commentLines, 2);
  EXPECT_EQ(sauce.font, "IBM VGA50 437");
  EXPECT_TRUE(IceColours(sauce));
  EXPECT_EQ(LetterSpacing(sauce), 9);
  EXPECT_EQ(AspectRatio(sauce), 2);
  EXPECT_TRUE(GivesCharacterSize(sauce));

  // Each two-bit field holds 1 here, for eight-pixel letters and an aspect ratio of 1, with bit 0
  // clear.
  const SauceRecord plain = *SplitSauce(test::SauceBytes({.flags = 0x02 | 0x08})).sauce;
  EXPECT_FALSE(IceColours(plain));
  EXPECT_EQ(LetterSpacing(plain), 8);
  EXPECT_EQ(AspectRatio(plain), 1);
  EXPECT_EQ(LetterSpacing(*SplitSauce(test::SauceBytes({.flags = 0x06 | 0x18})).sauce), 0);  // the invalid values
  EXPECT_EQ(AspectRatio(*SplitSauce(test::SauceBytes({.flags = 0x06 | 0x18})).sauce), 0);
}

// Where the art ends: at the first end-of-file byte, the comment block the
// record counts where "COMNT" stands there, or the record.
TEST(Sauce, TheArtEndsWhereTheFormatSays) {
  const std::string record = test::SauceBytes({});
  const std::string comments = test::SauceBytes({.comments = {"one"}});
  // `commentLines` is the number of lines found, not the count in the record. The block is sought
  // 5 + 64 * count bytes before the record: a count of 2 looks 133 bytes back, but a block of one
  // line starts 69 back, so COMNT is not met and the first end-of-file byte ends the art. A count
  // of 200 would need 12805 bytes before the record.
  struct {
    const char* what;
    std::string file, art;
    bool record;
    int commentLines;
  } cases[] = {
      {"no record", "art\r\n", "art\r\n", false, 0},
      {"no record, an end-of-file byte and padding", "art\x1a\x1a\x1axyz", "art", false, 0},
      {"a record, no end-of-file byte", "art" + record, "art", true, 0},
      {"a record alone", record, "", true, 0},
      {"an end-of-file byte within the art",
       "ab\x1a"
       "cd\x1a" +
           record,
       "ab", true, 0},
      {"a comment line", "art\x1a" + comments, "art", true, 1},
      {"a count without its block", "art\x1a" + test::SauceBytes({.commentCount = 2}), "art", true, 0},
      {"a count beyond the file", test::SauceBytes({.commentCount = 200}), "", true, 0},
      {"a count that misses COMNT", "art\x1a" + std::string(200, 'x') + test::SauceBytes({.commentCount = 1}), "art",
       true, 0},
      {"a count that reaches past COMNT", "art\x1a" + test::SauceBytes({.comments = {"one"}, .commentCount = 2}), "art",
       true, 0},
      {"SAUCE00 not 128 bytes from the end", "art\x1a" + record + "x", "art", false, 0},
      {"a record cut short", "art" + record.substr(0, 127), "art" + record.substr(0, 127), false, 0},
      {"another version", "art\x1a" + std::string("SAUCE01") + record.substr(7), "art", false, 0},
  };
  for (const auto& c : cases) {
    const SaucedFile split = SplitSauce(c.file);
    EXPECT_EQ(split.art, c.art) << c.what;
    EXPECT_EQ(split.sauce.has_value(), c.record) << c.what;
    EXPECT_EQ(split.commentLines, c.commentLines) << c.what;
  }
}

TEST(Sauce, OnlyCharacterArtGivesAWidthAndHeight) {
  struct {
    // Only data type 1 with file types 0, 1, 2, 4, 5 and 8 gives a size. File type 1 under data
    // types 0, 2 and 5 shows that both bytes count.
    uint8_t dataType, fileType;
    bool sized;
  } cases[] = {{1, 0, true},  {1, 1, true},  {1, 2, true},  {1, 3, false}, {1, 4, true},
               {1, 5, true},  {1, 6, false}, {1, 7, false}, {1, 8, true},  {1, 9, false},
               {0, 1, false}, {2, 1, false}, {5, 1, false}, {6, 0, false}, {1, 255, false}};
  // The int{} in the message keeps a uint8_t from being printed as a character.
  for (const auto& c : cases)
    EXPECT_EQ(GivesCharacterSize(*SplitSauce(test::SauceBytes({.dataType = c.dataType, .fileType = c.fileType})).sauce),
              c.sized)
        << int{c.dataType} << "/" << int{c.fileType};
}

}  // namespace
