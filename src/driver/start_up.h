// The start-up of a run, before the driver's first step.  Of the DOS
// start-up checks only those that mean something on this host are made
// (docs/decisions.md says which and why).
#pragma once

#include <optional>
#include <string>

#include "host/file_services.h"

/// The bytes echoed for a "NO87=" value: the value from its first non-blank
/// byte on, with CR LF; nothing when it is unset or blank.
std::string No87Echo(const std::optional<std::string>& value);

/// The exit status of a run that a malformed environment ends before it
/// starts: an addition for this host, met before anything a DOS program
/// could meet.
constexpr int kMalformedEnvironment = 2;

/// Reads the drive mapping.  False for a malformed one, refused whole in
/// one line on standard error: the run must then end at once, with
/// kMalformedEnvironment, having read, shown and copied nothing.
bool LoadEnvironment(host::FileServices& files);

/// The "NO87=" echo and the
/// console taken over with its redirection flags set (break checking is
/// already off: RunProgram takes the signals over first of all).
void StartUp();
