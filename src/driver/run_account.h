// What an unattended run (KESTRUNE_UNATTENDED) says of itself: one record
// line on standard output, one line on standard error for each failure,
// and an exit status that tells a failed copy from a failed list
// (kestrune(1), EXIT STATUS; docs/decisions.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ground/raise.h"
#include "host/file_services.h"
#include "rotate/rotate_screens.h"

/// The environment variable that makes a run unattended: set, and not empty.
constexpr std::string_view kUnattendedVariable = "KESTRUNE_UNATTENDED";

/// An unattended run's exit statuses: every copy made; a copy failed; nothing copied, as the list failed, was
/// refused or lets no entry be drawn, or the run failed before it (kMalformedEnvironment is one of these).
constexpr int kRunDone = 0, kCopyFailed = 1, kNothingCopied = 2;

/// What a run did, gathered as it goes.
struct RunAccount {
  std::string listName;            ///< the list's name as typed
  Rotation rotation;               ///< what the rotation did
  std::optional<Failure> failure;  ///< the report that ended the run
  bool listRefused = false;        ///< the list was refused, and the refusal said
};

/// The exit status of the run that `account` tells of.
int AccountStatus(const RunAccount& account);

/// Says on standard error why the run of `account` copied nothing, where it
/// did not or took an entry past the last one read, or the report that
/// ended it: "LIST: line 7: Input past end of file (error 62): the list
/// ends before entry 4's name; nothing is copied".  Nothing for a refused
/// list, said when it was refused.
void SayEnd(host::FileServices& files, const RunAccount& account);

/// The run's record, one line: when, the list, the entry taken (its number,
/// name and line, and the one drawn where the targets held it) and what
/// each target now holds; or why nothing was copied.
std::string RecordLine(host::FileServices& files, const RunAccount& account);
