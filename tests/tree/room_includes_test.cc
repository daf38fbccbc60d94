// The rooms of src/ and the direction of their includes, read from the
// tree itself: a room includes itself and the rooms below it, never one
// above; check and driver, the two programs, stand side by side and neither
// includes the other.  The tests keep the rooms' rule: a test of a room
// (tests/ROOM/) reaches no room above it, not even through the helpers it
// includes, and nothing in tests/ or fuzz/ reaches both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The rooms, top down; check and driver share the top.
const std::map<std::string, int> kRank = {{"check", 0},   {"driver", 0},  {"rotate", 1}, {"list", 2}, {"console", 3},
                                          {"failure", 4}, {"dos", 5},     {"host", 6},   {"ground", 7}};

bool IsRoom(const std::string& name) { return kRank.count(name) != 0; }

bool MayInclude(const std::string& from, const std::string& to) {
  return from == to || kRank.at(to) > kRank.at(from);
}

// The quoted includes of `file`, as written.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
  std::vector<std::string> includes;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0) continue;
    const size_t open = line.find('"', start);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) includes.push_back(line.substr(open + 1, close - open - 1));
  }
  return includes;
}

std::string RoomOf(const std::string& include) {
  const size_t slash = include.find('/');
  return slash == std::string::npos ? std::string() : include.substr(0, slash);
}

std::string Quoted(const std::string& include) { return "\"" + include + "\""; }

bool IsSource(const fs::path& path) { return path.extension() == ".h" || path.extension() == ".cc"; }

// Reads the tree at `top` and gives one line for every include that breaks
// the rule; empty when it is kept.
class IncludeCheck {
 public:
  explicit IncludeCheck(fs::path top) : top_(std::move(top)) {}

  std::vector<std::string> Faults() {
    for (const auto& entry : fs::recursive_directory_iterator(top_ / "src")) {
      if (!IsSource(entry.path())) continue;
      const std::string room = entry.path().parent_path().filename();
      for (const std::string& include : QuotedIncludes(entry.path())) {
        const std::string to = RoomOf(include);
        if (!IsRoom(room) || !IsRoom(to))
          Fault(entry.path(), Quoted(include), "no room of src/ by that name");
        else if (!MayInclude(room, to))
          Fault(entry.path(), Quoted(include), room + " may not include " + to);
      }
    }
    for (const char* outside : {"tests", "fuzz"}) {
      if (!fs::exists(top_ / outside)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(top_ / outside)) {
        if (!IsSource(entry.path())) continue;
        const fs::path relative = fs::relative(entry.path(), top_);
        const std::string first = relative.begin()->string();
        const std::string room = first == "tests" ? std::next(relative.begin())->string() : std::string();
        CheckReach(entry.path(), IsRoom(room) ? room : std::string());
      }
    }
    return faults_;
  }

 private:
  // `what` names the include: "room/name.h", and the helper it came through.
  void Fault(const fs::path& file, const std::string& what, const std::string& why) {
    faults_.push_back(fs::relative(file, top_).string() + " includes " + what + ": " + why);
  }

  // The file a quoted include of `from` names outside src/: beside it, or
  // under tests/ (the helpers' include directory); empty when there is none.
  fs::path Helper(const fs::path& from, const std::string& include) const {
    for (const fs::path& candidate : {from.parent_path() / include, top_ / "tests" / include})
      if (fs::is_regular_file(candidate)) return candidate;
    return {};
  }

  // The rooms that `file` reaches, directly or through helpers of tests/
  // and fuzz/, each with the include that first reached it and the helper
  // it came through (`via`; empty for the file's own).
  void Reach(const fs::path& file, const std::string& via, std::set<fs::path>& seen,
             std::map<std::string, std::string>& rooms) {
    if (!seen.insert(file).second) return;
    for (const std::string& include : QuotedIncludes(file)) {
      if (IsRoom(RoomOf(include)) && fs::exists(top_ / "src" / include)) {
        rooms.emplace(RoomOf(include), via.empty() ? Quoted(include) : Quoted(include) + " through " + via);
        continue;
      }
      if (const fs::path helper = Helper(file, include); !helper.empty())
        Reach(helper, via.empty() ? include : via, seen, rooms);
    }
  }

  // A test of `room` reaches no room above it; no file reaches both programs.
  void CheckReach(const fs::path& file, const std::string& room) {
    std::set<fs::path> seen;
    std::map<std::string, std::string> rooms;
    Reach(file, {}, seen, rooms);
    for (const auto& [to, include] : rooms)
      if (!room.empty() && !MayInclude(room, to)) Fault(file, include, "a test of " + room + " reaches " + to);
    if (rooms.count("check") && rooms.count("driver"))
      Fault(file, rooms.at("check"), "reaches both check and driver");
  }

  fs::path top_;
  std::vector<std::string> faults_;
};

std::string Listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(RoomIncludes, RunDownwardsInTheTree) {
  const std::vector<std::string> faults = IncludeCheck(KESTRUNE_SOURCE_DIR).Faults();
  EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// The check itself, on a small tree that breaks each rule once beside
// includes that keep them.
TEST(RoomIncludes, FindEveryKindOfBackInclude) {
  test::ScratchDir top;
  top.Write("src/ground/g.h", "#include <vector>\n");
  top.Write("src/host/h.h", "#include \"ground/g.h\"\n");
  top.Write("src/dos/d.cc", "#include \"dos/d.h\"\n#include \"host/h.h\"\n#include \"console/c.h\"\n");
  top.Write("src/dos/d.h", "");
  top.Write("src/console/c.h", "");
  top.Write("src/failure/f.h", "");
  top.Write("src/check/k.h", "  #include \"driver/r.h\"\n");
  top.Write("src/driver/r.h", "#include \"rotate/t.h\"\n");
  top.Write("src/rotate/t.h", "");
  top.Write("src/shared/s.h", "");
  top.Write("src/list/l.h", "#include \"shared/s.h\"\n");
  top.Write("tests/support/helper.h", "#include \"failure/f.h\"\n#include \"support/helper.h\"\n");
  top.Write("tests/host/h_test.cc", "#include \"host/h.h\"\n#include \"support/helper.h\"\n");
  top.Write("tests/failure/f_test.cc", "#include \"support/helper.h\"\n");
  top.Write("tests/sweep/both.cc", "#include \"check/k.h\"\n#include \"driver/r.h\"\n");
  top.Write("fuzz/target.cc", "#include \"support/helper.h\"\n#include \"list/l.h\"\n");
  std::vector<std::string> faults = IncludeCheck(top.path()).Faults();
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "src/check/k.h includes \"driver/r.h\": check may not include driver",
                        "src/dos/d.cc includes \"console/c.h\": dos may not include console",
                        "src/list/l.h includes \"shared/s.h\": no room of src/ by that name",
                        "tests/host/h_test.cc includes \"failure/f.h\" through support/helper.h: a test of "
                        "host reaches failure",
                        "tests/sweep/both.cc includes \"check/k.h\": reaches both check and driver",
                    }))
      << Listed(faults);
}

}  // namespace
