// SAUCE, the record that art editors put at the end of a screen file: 128
// bytes that begin "SAUCE00", the last of the file, after an optional
// comment block ("COMNT" and 64 bytes a line) and, usually, an end-of-file
// byte (0x1A).  The record and its comments are not art.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The record's fields as the format lays them out.  Texts are code page
/// 437, with their trailing blanks and NULs dropped.
struct SauceRecord {
  std::string title;      ///< 35 bytes
  std::string author;     ///< 20 bytes
  std::string group;      ///< 20 bytes
  std::string date;       ///< CCYYMMDD
  uint32_t fileSize = 0;  ///< the size of the file before the record, as the editor wrote it
  uint8_t dataType = 0;   ///< 1: character art (text and its control sequences)
  uint8_t fileType = 0;   ///< for character art: 0 ASCII, 1 ANSi, 2 ANSiMation, 3 RIP, 4 PCBoard,
                          ///< 5 Avatar, 6 HTML, 7 source code, 8 TundraDraw
  uint16_t tInfo1 = 0;    ///< for character art: its width in characters
  uint16_t tInfo2 = 0;    ///< for character art: its height in lines
  uint16_t tInfo3 = 0;
  uint16_t tInfo4 = 0;
  uint8_t comments = 0;  ///< the comment lines the record counts
  uint8_t flags = 0;     ///< TFlags, as written
  std::string font;      ///< TInfoS: for character art the font's name, such as "IBM VGA"
};

/// What TFlags say of character art.
bool IceColours(const SauceRecord& sauce);        ///< bit 0: blink is a bright background
uint8_t LetterSpacing(const SauceRecord& sauce);  ///< 8 or 9 (pixels), 0 where not said
uint8_t AspectRatio(const SauceRecord& sauce);    ///< 1 stretched, 2 square pixels, 0 not said

/// True when the record is of character art whose TInfo1 and TInfo2 give
/// its width and height (ASCII, ANSi, ANSiMation, PCBoard, Avatar,
/// TundraDraw); 0 in either says nothing.
bool GivesCharacterSize(const SauceRecord& sauce);

/// A screen file split into its art and its SAUCE.
struct SaucedFile {
  std::string_view art;              ///< the bytes before the first end-of-file byte, the
                                     ///< comment block and the record
  std::optional<SauceRecord> sauce;  ///< the record, where the file ends in one
  uint8_t commentLines = 0;          ///< the comment lines found where the record says
};

/// Splits `file`.  Without a record the art ends at the first end-of-file
/// byte, or with the file.  A comment block is taken where the record
/// counts lines and "COMNT" stands that far before it; else none is.
SaucedFile SplitSauce(std::string_view file);
