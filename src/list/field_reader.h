// The field reader: the list file read as a stream of fields, each one
// asked for as a number or as a text.
//
// Calling order: OpenListFile once, any sequence of reads, CloseListFile.
// None of the operations returns a failure: each succeeds or raises its
// numbered error.  The file is only read, never changed.  The field syntax,
// the devices and every error: docs/list-format.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_services.h"

/// Opens the file or device `name`, as the command tail gives it, through
/// `files`.  Where the DOS form of a path name finds no file and `asTyped`,
/// the name before it was upper-cased, names a file the host has (its bytes
/// the host's own, UTF-8, not code page 437), that file is opened.  Where a
/// link (or a file) that a run will not use refused the file, `refused`,
/// when given, is set to it before the failure is raised.
void OpenListFile(host::FileServices& files, std::string_view name, std::string_view asTyped = {},
                  std::optional<RefusedLink>* refused = nullptr);

/// The next field as a single-precision number; `digits` as ParseNumber
/// says; `text`, where given, gets the field's text as read.
float ReadNumberField(bool* digits = nullptr, std::string* text = nullptr);

/// The next field as a text.
std::string ReadStringField();

/// Closes the open file and forgets it; does nothing when none is open.
void CloseListFile();

/// CloseListFile with a refusal ignored: the end of a run, and a fresh
/// start for tests.
void CloseListFileQuietly();
