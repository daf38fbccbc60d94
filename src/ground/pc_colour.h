// The PC's colours and the terminal's: a PC attribute as an ECMA-48 SGR
// sequence.
#pragma once

#include <cstdint>
#include <string>

/// PC colour `colour` (0-7) as ANSI numbers it, and ANSI's as the PC's:
/// PC 1 is blue, ANSI 1 red; the mapping is its own inverse.
uint8_t SwapPcAnsiColour(uint8_t colour);

/// The SGR sequence that sets PC attribute `attribute` (foreground 0-15,
/// background 0-7, bit 7 blink) from the default: "ESC [ 0 ; FG ; BG m",
/// with ";5" for blink.  Where `iceColours`, bit 7 is a bright background
/// (BG 100-107) instead of blink.
std::string AttributeSgr(uint8_t attribute, bool iceColours);
