#include "console/banner.h"

#include <string_view>

#include "console/console.h"
#include "console/console_state.h"

namespace {

constexpr char kTopLeft = '\xD6', kTopRight = '\xB7', kBottomLeft = '\xD3', kBottomRight = '\xBD';
constexpr char kHorizontal = '\xC4', kVertical = '\xBA';
constexpr size_t kInside = 78;

std::string Border(char left, char right) {
  std::string line(kInside + 2, kHorizontal);
  line.front() = left;
  line.back() = right;
  return line;
}

// A title centred between the side borders; an odd remainder puts the extra
// blank on the left.
std::string Framed(std::string_view title) {
  size_t spare = kInside - title.size();
  size_t before = (spare + 1) / 2;
  return kVertical + std::string(before, ' ') + std::string(title) +
         std::string(spare - before, ' ') + kVertical;
}

}  // namespace

std::string BannerLine(int n) {
  switch (n) {
    case 1:
      return Border(kTopLeft, kTopRight);
    case 2:
      return Framed("Kestrune");
    case 3:
      return Framed("Version 1.0 - Released October 21, 1991");
    case 4:
      return Framed("");
    default:
      return Border(kBottomLeft, kBottomRight);
  }
}

void ShowBanner() {
  if (Console.Unattended) return;  // no one to read it: the record says what the run did
  SetTextColor(3, 1);
  for (int n = 1; n <= 5; ++n) PrintLine(BannerLine(n));
  SetTextColor(7, 0);
  PrintLine(std::string(80, ' '));
  FlushConsole();
}
