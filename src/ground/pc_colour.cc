#include "ground/pc_colour.h"

uint8_t SwapPcAnsiColour(uint8_t colour) {
  // Exchanges bits 0 and 2: 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7 stay.
  static constexpr uint8_t kSwapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwapped[colour & 0x07];
}

std::string AttributeSgr(uint8_t attribute, bool iceColours) {
  const unsigned foreground = attribute & 0x0F;
  const unsigned background = (attribute >> 4) & 0x07;
  const bool high = (attribute & 0x80) != 0;
  // Attribute 0x1E has foreground 14, giving 90 + 3 = 93, and background 1, giving 40 + 4 = 44.
  // With bit 7 set (0x9E) the background is 104 under iceColours, else 44 with ";5".
  const unsigned fg = (foreground < 8 ? 30 : 90) + SwapPcAnsiColour(static_cast<uint8_t>(foreground & 0x07));
  const unsigned bg = (high && iceColours ? 100 : 40) + SwapPcAnsiColour(static_cast<uint8_t>(background));
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + (high && !iceColours ? ";5m" : "m");
}
