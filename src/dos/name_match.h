// Matching one part of a DOS path name against a host directory's names.
//
// Pure functions: the resolver (dos_names.h) lists the directory and asks
// here which name, if any, the DOS part stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

/// How the bytes of a name part are read: as code page 437 characters, as
/// in every DOS name, or as the host's own bytes (UTF-8), as in a name
/// typed at the host's shell.
enum class PartBytes { kCodePage437, kHost };

/// The host spelling of name part `part`: its trailing blanks dropped,
/// then a point that ends it as its only point (an empty extension) with
/// the blanks before it, and, read as kCodePage437, its bytes from 0x80 up
/// turned from code page 437 characters into UTF-8.  "." and ".." keep
/// their points.
std::string HostSpelling(std::string_view part, PartBytes bytes);

/// True when host names `a` and `b` differ at most in letter case: the
/// letters a-z and the accented Latin letters U+00C0 to U+00DE (but the
/// sign U+00D7) match their small forms.  Bytes that are no UTF-8 match
/// only themselves.
bool SameButForCase(std::string_view a, std::string_view b);

/// `name` with every letter that has a small form (see SameButForCase) in
/// that form.
std::string SmallSpelling(std::string_view name);

/// Every one of `names` that the host spelling `wanted` may stand for, the
/// likeliest first: the name equal to it, its small spelling, then the
/// others that differ from it only in case, in byte order; the others are
/// not sought where the first two give `most`.
std::vector<std::string> HostNamesOf(const std::vector<std::string>& names, const std::string& wanted,
                                     size_t most = SIZE_MAX);

/// Which of `names` the host spelling `wanted` stands for: the first of
/// HostNamesOf.  False when none matches.
bool PickHostName(const std::vector<std::string>& names, const std::string& wanted,
                  std::string& found);

}  // namespace dos
