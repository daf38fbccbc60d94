// A failure of the list's loader in words, as the checker finds it and an
// unattended run reports it: the report's text, what it means for the list
// and the line it concerns; and why a count whose text is no number reads
// as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ground/raise.h"
#include "list/rotation_list.h"

/// Count `value` as a sysop would write it: a whole number without a point.
std::string ShownCount(float value);

/// A byte-order mark: the bytes an editor that saves a file as Unicode
/// puts before its first one, and shows nowhere.
struct ByteOrderMark {
  std::string_view bytes;
  std::string_view shown;     ///< "EF BB BF"
  std::string_view encoding;  ///< "UTF-8", "UTF-16"
};

/// The byte-order mark that `text` begins with, or null.
const ByteOrderMark* ByteOrderMarkOf(std::string_view text);

/// Why count text `text`, in which no digit was read, reads as 0, in the words both programs say it: "its text,
/// "abc", is no number", "its field is empty", or where a byte-order mark begins it, "its text, "\xef\xbb\xbf3",
/// is no number (it begins with a UTF-8 byte-order mark, EF BB BF, which editors do not show: save the list as
/// plain text without one)".
std::string NoNumberText(std::string_view text);

/// The report's text and number: "Input past end of file (error 62)".
std::string FailureLine(FailureCode code);

/// What failure `failure` of the loader, which filled `list`, means for the list: "the list ends before entry
/// 4's name (the count is 4)".
std::string FailureReason(const Failure& failure, const RotationListRecord& list);

/// How a list whose line ends are LF alone is mended.
inline constexpr std::string_view kLineEndFix =
    "save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), or write its fields on one line, "
    "separated by commas";

/// What field `place`, which ran over LF line ends, means: "lines 1 to 4 end in LF alone and run together into
/// one field (...): " and the mend.
std::string RunTogetherText(const FieldPlace& place);

/// The field that `failure` stopped in where its text caused it (not an end of the data), while the list file is
/// open: it may itself have run over LF line ends.
std::optional<FieldPlace> FailedField(const Failure& failure);

/// The first field of `list`, or the one `failure` stopped in, that ran over LF line ends, if any.
std::optional<FieldPlace> FirstRunTogether(const Failure& failure, const RotationListRecord& list);

/// The line of the open list file that `failure` concerns: the field's own for what its text causes, else where
/// the reader stood; 0 with no list file open.
uint32_t FailureLineNumber(const Failure& failure);
