/*
 * Takes a screen file apart from its end backwards: SplitSauce looks for the record in the last
 * 128 bytes, has ReadRecord decode it, drops a comment block in front of it and cuts the rest at
 * the first end-of-file byte. The art is a view into the caller's bytes, which must outlive it,
 * while the record's texts are copies. The small functions in between interpret a decoded record's
 * flags and types.
 */
#include "check/sauce.h"

namespace {

constexpr size_t kRecordSize = 128;
constexpr std::string_view kRecordId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kCommentLineSize = 64;
constexpr char kEndOfFile = '\x1A';

// The record's field at `offset`, `size` bytes, as text: its trailing
// blanks and NULs dropped.
std::string TextField(std::string_view record, size_t offset, size_t size) {
  std::string_view field = record.substr(offset, size);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return std::string(field);
}

// The little-endian number of `size` bytes at `offset`.
uint32_t NumberField(std::string_view record, size_t offset, size_t size) {
  uint32_t number = 0;
  // Runs from the last byte to the first, so the bytes 34 12 give 0x12 and then 0x1234. The cast
  // keeps a byte from 0x80 up from being extended as a negative number.
  for (size_t i = size; i-- > 0;) number = number << 8 | static_cast<uint8_t>(record[offset + i]);
  return number;
}

// Needs all 128 bytes: the offsets are fixed, and the last field ends at 106 + 22 = 128.
SauceRecord ReadRecord(std::string_view record) {
  SauceRecord sauce;
  sauce.title = TextField(record, 7, 35);
  sauce.author = TextField(record, 42, 20);
  sauce.group = TextField(record, 62, 20);
  sauce.date = TextField(record, 82, 8);
  sauce.fileSize = NumberField(record, 90, 4);
  sauce.dataType = static_cast<uint8_t>(record[94]);
  sauce.fileType = static_cast<uint8_t>(record[95]);
  sauce.tInfo1 = static_cast<uint16_t>(NumberField(record, 96, 2));
  sauce.tInfo2 = static_cast<uint16_t>(NumberField(record, 98, 2));
  sauce.tInfo3 = static_cast<uint16_t>(NumberField(record, 100, 2));
  sauce.tInfo4 = static_cast<uint16_t>(NumberField(record, 102, 2));
  sauce.comments = static_cast<uint8_t>(record[104]);
  sauce.flags = static_cast<uint8_t>(record[105]);
  sauce.font = TextField(record, 106, 22);
  return sauce;
}

// The art proper: `bytes` up to its first end-of-file byte.
std::string_view BeforeEndOfFile(std::string_view bytes) { return bytes.substr(0, bytes.find(kEndOfFile)); }

}  // namespace

bool IceColours(const SauceRecord& sauce) { return (sauce.flags & 0x01) != 0; }

uint8_t LetterSpacing(const SauceRecord& sauce) {
  static constexpr uint8_t kSpacing[4] = {0, 8, 9, 0};
  // Bits 1 and 2 form the index: flags 0x04 give 2 and so 9 pixels. The mask keeps it within the
  // table, where 3 counts as not said.
  return kSpacing[(sauce.flags >> 1) & 0x03];
}

uint8_t AspectRatio(const SauceRecord& sauce) {
  static constexpr uint8_t kRatio[4] = {0, 1, 2, 0};
  // Bits 3 and 4 form the index: flags 0x08 give 1, stretched.
  return kRatio[(sauce.flags >> 3) & 0x03];
}

bool GivesCharacterSize(const SauceRecord& sauce) {
  // Bit n stands for file type n.
  constexpr uint16_t kSized = 1 << 0 | 1 << 1 | 1 << 2 | 1 << 4 | 1 << 5 | 1 << 8;
  // The limit of 8 is tested before the shift, as a file type may be as high as 255 and shifting
  // that far is undefined.
  return sauce.dataType == 1 && sauce.fileType <= 8 && (kSized >> sauce.fileType & 1) != 0;
}

SaucedFile SplitSauce(std::string_view file) {
  SaucedFile split;
  // The size is tested first, since the subtraction would wrap round for a shorter file.
  if (file.size() < kRecordSize || file.substr(file.size() - kRecordSize, kRecordId.size()) != kRecordId) {
    split.art = BeforeEndOfFile(file);
    return split;
  }
  std::string_view before = file.substr(0, file.size() - kRecordSize);
  split.sauce = ReadRecord(file.substr(before.size()));
  // Two comment lines make a block of 5 + 64 * 2 = 133 bytes.
  const size_t block = kCommentId.size() + kCommentLineSize * split.sauce->comments;
  // A wrong comment count leaves the bytes in place and commentLines at 0; the record itself is
  // still kept.
  if (split.sauce->comments > 0 && before.size() >= block &&
      before.substr(before.size() - block, kCommentId.size()) == kCommentId) {
    before.remove_suffix(block);
    split.commentLines = split.sauce->comments;
  }
  split.art = BeforeEndOfFile(before);
  return split;
}
