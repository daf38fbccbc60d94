// A failure of the list's loader in words, as the checker finds it and an
// unattended run reports it: the report's text, what it means for the list
// and the line it concerns.
#pragma once

#include <cstdint>
#include <string>

#include "ground/raise.h"
#include "list/rotation_list.h"

/// Count `value` as a sysop would write it: a whole number without a point.
std::string ShownCount(float value);

/// The report's text and number: "Input past end of file (error 62)".
std::string FailureLine(FailureCode code);

/// What failure `failure` of the loader, which filled `list`, means for the list: "the list ends before entry
/// 4's name (the count is 4)".
std::string FailureReason(const Failure& failure, const RotationListRecord& list);

/// The line of the open list file that `failure` concerns: the field's own for what its text causes, else where
/// the reader stood; 0 with no list file open.
uint32_t FailureLineNumber(const Failure& failure);
