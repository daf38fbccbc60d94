/*
 * Compares the five banner lines byte for byte with a box in code page 437 line-drawing bytes, 78
 * columns between its two edges.
 */
#include "console/banner.h"

#include <gtest/gtest.h>

namespace {

TEST(Banner, LinesAreEightyBytesWithCentredTitles) {
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(BannerLine(n).size(), 80u) << n;
  EXPECT_EQ(BannerLine(1), "\xD6" + std::string(78, '\xC4') + "\xB7");
  EXPECT_EQ(BannerLine(2), "\xBA" + std::string(35, ' ') + "Kestrune" + std::string(35, ' ') + "\xBA");
  // The title has 39 characters, which leaves 39 blanks: the odd one goes on the left.
  EXPECT_EQ(BannerLine(3), "\xBA" + std::string(20, ' ') + "Version 1.0 - Released October 21, 1991" +
                               std::string(19, ' ') + "\xBA");
  EXPECT_EQ(BannerLine(4), "\xBA" + std::string(78, ' ') + "\xBA");
  EXPECT_EQ(BannerLine(5), "\xD3" + std::string(78, '\xC4') + "\xBD");
}

}  // namespace
