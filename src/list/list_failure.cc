/*
 * Puts a loader failure into words and finds the line it concerns. FailureReason looks first at
 * the loader's step, then at the failure code and the field being read. FailedField and
 * FailureLineNumber take their answers from the global ListFile, so call them before the file is
 * closed; after that they give nothing and 0.
 */
#include "list/list_failure.h"

#include <cstdio>

#include "failure/failure_report.h"
#include "ground/counted_string.h"
#include "ground/shown_text.h"
#include "list/field_reader.h"
#include "list/list_file.h"

std::string ShownCount(float value) {
  char text[32];
  // Nine significant digits tell any two floats apart, and %g drops the trailing zeros: 4 gives
  // "4", 2.5 gives "2.5". From 1e9 up the exponent form appears.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

const ByteOrderMark* ByteOrderMarkOf(std::string_view text) {
  // UTF-16's mark keeps its two bytes: the field reader drops only NULs.
  static constexpr ByteOrderMark kMarks[] = {
      {"\xEF\xBB\xBF", "EF BB BF", "UTF-8"}, {"\xFF\xFE", "FF FE", "UTF-16"}, {"\xFE\xFF", "FE FF", "UTF-16"}};
  for (const ByteOrderMark& mark : kMarks)
    if (text.starts_with(mark.bytes)) return &mark;
  return nullptr;
}

std::string NoNumberText(std::string_view text) {
  // A field that ran on over LF line ends may hold the rest of the list.
  constexpr size_t kMostShown = 40;
  if (text.empty()) return "its field is empty";
  // The cut is made on the raw bytes, before ShownBytes spells them out. A text of 40 bytes is
  // quoted whole; one of 41 loses its last byte and gets the dots.
  std::string said = "its text, \"" + ShownBytes(text.substr(0, kMostShown)) +
                     (text.size() > kMostShown ? "\"..." : "\"") + ", is no number";
  if (const ByteOrderMark* mark = ByteOrderMarkOf(text))
    said += " (it begins with a " + std::string(mark->encoding) + " byte-order mark, " + std::string(mark->shown) +
            ", which editors do not show: save the list as plain text without one)";
  return said;
}

std::string FailureLine(FailureCode code) {
  return std::string(FailureText(code)) + " (error " + std::to_string(FailureNumber(code)) + ")";
}

namespace {

// The field that the loader was reading, as a finding names it.
std::string FieldName(int field) {
  switch (field) {
    case kCountField:
      return "the count";
    case kKeywordField:
      return "the mode keyword";
    case kTargetField:
      return "the target's name";
    default:
      // Entries follow the target's name and count from 1, so kTargetField + 4 gives "entry 4's
      // name".
      return "entry " + std::to_string(field - kTargetField) + "'s name";
  }
}

}  // namespace

std::string FailureReason(const Failure& failure, const RotationListRecord& list) {
  // The step is tested before the code, because a failure to open or close the file concerns no
  // field.
  if (list.Step == LoaderStep::kOpening) return "the list file cannot be opened";
  if (list.Step == LoaderStep::kClosing) return "the list file cannot be closed";
  const std::string field = FieldName(list.Reading);
  switch (failure.code()) {
    case FailureCode::kInputPastEndOfFile:
      // Past the target's name the count has already been read, so it can be quoted to explain why
      // another entry was expected.
      if (list.Reading > kTargetField)
        return "the list ends before " + field + " (the count is " + ShownCount(list.EntryCount) + ")";
      return "the list ends before " + field;
    case FailureCode::kOverflow:
      return field + " is too large a number";
    case FailureCode::kTypeMismatch:
      return field + " has a % or & suffix that its value does not fit";
    case FailureCode::kOutOfStringSpace:
      return field + " is longer than " + std::to_string(kMaxStringLength) + " bytes";
    default:
      return "the list file cannot be read";
  }
}

std::string RunTogetherText(const FieldPlace& place) {
  return "lines " + std::to_string(place.line) + " to " + std::to_string(place.lastLine) +
         " end in LF alone and run together into one field (an LF alone ends no field; CR LF or a comma does): " +
         std::string(kLineEndFix);
}

std::optional<FieldPlace> FailedField(const Failure& failure) {
  if (!ListFile || failure.code() == FailureCode::kInputPastEndOfFile) return std::nullopt;
  return ListFile->LastField;
}

std::optional<FieldPlace> FirstRunTogether(const Failure& failure, const RotationListRecord& list) {
  for (const FieldPlace& place : list.Places)
    if (place.line != 0 && place.ranOn) return place;
  if (const std::optional<FieldPlace> failed = FailedField(failure); failed && failed->ranOn) return failed;
  return std::nullopt;
}

uint32_t FailureLineNumber(const Failure& failure) {
  if (!ListFile) return 0;
  switch (failure.code()) {
    case FailureCode::kInputPastEndOfFile:
    case FailureCode::kOverflow:
    case FailureCode::kTypeMismatch:
    case FailureCode::kOutOfStringSpace:
      return ListFile->LastField.line;
    default:
      return ListFile->Line;
  }
}
