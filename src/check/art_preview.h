// A screen file as a caller with an ANSI terminal sees it, for a UTF-8
// terminal to show.
#pragma once

#include <string>
#include <string_view>

/// What to send a UTF-8 terminal to show screen file `file` as a caller
/// sees it: its art (no SAUCE) shown on the 80x25 screen (ShowArt, with
/// iCE colours where its SAUCE record says so), as that screen stands at
/// the end, scrolled where the art is taller and wrapped where it is
/// wider.  25 lines of 80 cells, each character from code page 437 to
/// UTF-8 and its colours as SGR sequences set for every cell; each line
/// ends with the colours reset and LF.
std::string PreviewArt(std::string_view file);
