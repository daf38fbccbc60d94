// The five-line framed title banner drawn at the start of every run.
#pragma once

#include <string>

/// Banner line `n` (1 to 5): exactly 80 bytes of code page 437.
std::string BannerLine(int n);

/// Draws the banner in cyan on blue, then one line of 80 blanks in white on
/// black, and leaves the colours at white on black.
void ShowBanner();
