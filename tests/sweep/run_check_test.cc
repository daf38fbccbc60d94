// The sweep's judge of a run: it must pass the ends a run may have and
// catch every way of breaking the rules, or the sweep proves nothing.
#include "sweep/run_check.h"

#include <gtest/gtest.h>

#include "failure/call_site.h"
#include "sweep/list_mutator.h"

namespace {

// ShapeOf and CheckRun take the banner as an argument, so these tests can use any text, as long as
// the output starts with the same one.
const std::string kBanner(492, '#');
const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";
const std::string kReport = "\r\nInput past end of file in module KSTRUN   at address 1F80:0182\r\n";

struct ShapeCase {
  const char* what;
  std::string after;  ///< the output after the banner
  bool wellFormed;
};

TEST(OutputShape, AcceptsTheAllowedEndsOnly) {
  const ShapeCase cases[] = {
      {"nothing", "", true},
      {"the limit line", "Only 25 files may be swapped by Kestrune\r\n", true},
      {"nothing to swap", "No files to swap, Check your Config file.\r\n", true},
      {"one copy failure", kCopyFailed, true},
      {"two copy failures", kCopyFailed + kCopyFailed, true},
      {"a report", kReport, true},
      {"a copy failure, then a report", kCopyFailed + kReport, true},
      {"three copy failures", kCopyFailed + kCopyFailed + kCopyFailed, false},
      {"a line without its CR LF", "Only 25 files may be swapped by Kestrune", false},
      {"an LF alone", "No files to swap, Check your Config file.\n", false},
      {"two message lines", "No files to swap, Check your Config file.\r\n" + kCopyFailed, false},
      {"an unknown failure text", "\r\nUnprintable error in module KSTRUN   at address 1F80:0182\r\n", false},
      {"a lower-case address", "\r\nOverflow in module KSTRUN   at address 1F80:00bb\r\n", false},
      {"another segment", "\r\nOverflow in module KSTRUN   at address 1F81:00BB\r\n", false},
      {"text after a report", kReport + "x", false},
      {"a report before a copy failure", kReport + kCopyFailed, false},
  };
  // The row's description is printed on a mismatch, since the loop would otherwise not show which
  // case failed.
  for (const ShapeCase& c : cases) EXPECT_EQ(sweep::ShapeOf(kBanner + c.after, kBanner).wellFormed, c.wellFormed) << c.what;
  EXPECT_FALSE(sweep::ShapeOf("", kBanner).wellFormed) << "no banner";
  std::string otherBanner = kBanner;
  // The length stays the same and one byte differs, so this fails only if the bytes themselves are
  // compared.
  otherBanner[100] = '*';
  EXPECT_FALSE(sweep::ShapeOf(otherBanner, kBanner).wellFormed) << "another banner";
}

// Makes a regular file's state with whole-second dates. Giving each file of a scene its own second
// lets a copy from the wrong source show by its date as well as by its content.
sweep::EntryState File(const std::string& content, long second) {
  sweep::EntryState state;
  state.content = content;
  state.modified = {second, 0};
  state.mode = 0100644;
  return state;
}

// A kit with the list, two entries, a target and a bystander; the model
// names BBS/MENU.BBS as the target, and the picked entry copies
// BBS/MENUA.BBS over it twice (the keyword BBS).
struct Scene {
  Scene() {
    before = {{sweep::kListFile, File("2\r\nBBS\r\nMENU\r\nMENUA\r\nMENUB\r\n", 1)},
              {"BBS/MENUA.BBS", File("new", 2)},
              {"BBS/MENUB.BBS", File("other entry", 5)},
              {"BBS/MENU.BBS", File("old", 3)},
              {"BBS/OTHER.BBS", File("other", 4)}};
    // Nothing has been copied yet, while the output set below reports no copy failure. That is a
    // broken rule in itself, because two successful copies would have left "new" in the target. A
    // test that expects no problems must therefore change `after`, the output or the model.
    after = before;
    model.count = 2;
    model.targets = {kRoot + "/BBS/MENU.BBS"};
    // MENUB.BBS is a listed source that the picked entry does not use. Its content in the target
    // satisfies the check against listed sources, and only the account of the picked copies can
    // object.
    model.sources = {kRoot + "/BBS/MENUA.BBS", kRoot + "/BBS/MENUB.BBS"};
    model.picked = 1;
    // Both copies do the same work, so one success leaves the same kit as two.
    model.copies[0] = model.copies[1] = {kRoot + "/BBS/MENUA.BBS", kRoot + "/BBS/MENU.BBS"};
    run.exitCode = 0;
    run.output = kBanner;
  }

  std::vector<std::string> Problems() const { return sweep::CheckRun(run, model, before, after, kBanner, kRoot); }

  // Only a prefix for the model's paths. CheckRun compares strings and snapshots and does not open
  // files, so the directory need not exist.
  std::string kRoot = "/sweep/kit";
  sweep::Snapshot before, after;
  sweep::ListModel model;
  sweep::RunFacts run;
};

TEST(RunCheck, PassesTheEndsThatTheCopiesAllow) {
  Scene copied;
  // Content and second are those of MENUA.BBS, and File gives the mode the target had before, so
  // all three parts of a proper copy are met.
  copied.after["BBS/MENU.BBS"] = File("new", 2);
  EXPECT_EQ(copied.Problems(), std::vector<std::string>{});

  Scene failedOnce = copied;
  failedOnce.run.output = kBanner + kCopyFailed;
  EXPECT_EQ(failedOnce.Problems(), std::vector<std::string>{}) << "one copy of the two made";

  // Starts from a new scene and not from `copied`, because after two failures the target must
  // still hold "old".
  Scene failedTwice;
  failedTwice.run.output = kBanner + kCopyFailed + kCopyFailed;
  EXPECT_EQ(failedTwice.Problems(), std::vector<std::string>{});

  // A count above 2^-64 draws entry 1, in the extended precision of the
  // run's N + 1, though N + 1 in double precision is 1: its empty names fail.
  Scene tinyCount;
  tinyCount.model.count = 1e-19f;
  // With empty names AfterCopies refuses any pattern that has a success, so two failure lines over
  // an unchanged kit are the only account that fits.
  tinyCount.model.copies[0] = tinyCount.model.copies[1] = {};
  tinyCount.run.output = kBanner + kCopyFailed + kCopyFailed;
  EXPECT_EQ(tinyCount.Problems(), std::vector<std::string>{});

  Scene fromNul;
  fromNul.model.copies[0].source = fromNul.model.copies[1].source = "/dev/null";
  // The null device must be among the listed sources too, or the changed target is reported before
  // its copies are looked at.
  fromNul.model.sources.push_back("/dev/null");
  // The second is arbitrary: a copy from the null device must be empty but may carry any date.
  fromNul.after["BBS/MENU.BBS"] = File("", 123456);
  EXPECT_EQ(fromNul.Problems(), std::vector<std::string>{}) << "the null device's date moves";
}

TEST(RunCheck, CatchesEveryBrokenRule) {
  struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and change only the
    // scene handed to them.
    void (*breakRule)(Scene&);
  } cases[] = {
      {"a bystander changed", [](Scene& t) { t.after["BBS/OTHER.BBS"] = File("new", 2); }},
      {"a stand-in left behind", [](Scene& t) { t.after["BBS/.kestrune-abc"] = File("new", 2); }},
      {"the list file changed", [](Scene& t) { t.after[sweep::kListFile] = File("", 1); }},
      {"a file removed", [](Scene& t) { t.after.erase("BBS/OTHER.BBS"); }},
      {"a target cut short", [](Scene& t) { t.after["BBS/MENU.BBS"] = File("ne", 2); }},
      {"a target without its source's date", [](Scene& t) { t.after["BBS/MENU.BBS"] = File("new", 9); }},
      {"a target that lost its permission bits",
       [](Scene& t) {
         t.after["BBS/MENU.BBS"] = File("new", 2);
         // Content and date are those of a correct copy, so the check against listed sources
         // passes and the mode alone is at fault.
         t.after["BBS/MENU.BBS"].mode = 0100600;
       }},
      {"a target changed although the list failed",
       [](Scene& t) {
         // After a failed list no path counts as a target, so even an exact copy of a listed
         // source is a forbidden change.
         t.model.end = sweep::ListModel::End::kFailure;
         t.model.code = FailureCode::kInputPastEndOfFile;
         t.model.location = {kCodeSegment, static_cast<uint16_t>(CallSite::kLoadEntry)};
         t.run.output = kBanner + kReport;
         t.after["BBS/MENU.BBS"] = File("new", 2);
       }},
      {"another report than the list's failure",
       [](Scene& t) {
         // The output is a well-formed report and the kit is unchanged, so only the comparison
         // with the model's exact end can tell that the wrong error was reported.
         t.model.end = sweep::ListModel::End::kFailure;
         t.model.code = FailureCode::kOverflow;
         t.model.location = {kCodeSegment, static_cast<uint16_t>(CallSite::kLoadCount)};
         t.run.output = kBanner + kReport;
       }},
      {"a count of 0 without its line", [](Scene& t) { t.model.count = 0; }},
      {"a non-zero exit code", [](Scene& t) { t.run.exitCode = 1; }},
      {"a signal", [](Scene& t) { t.run.signal = 11; }},
      {"as long as the hang guard", [](Scene& t) { t.run.seconds = sweep::kHangSeconds; }},
      {"standard error written", [](Scene& t) { t.run.errors = "AddressSanitizer"; }},
      {"malformed output", [](Scene& t) { t.run.output = kBanner + "garbage"; }},
      {"both copies succeeded, and the target is as it was", [](Scene&) {}},
      {"another entry's screen copied", [](Scene& t) { t.after["BBS/MENU.BBS"] = File("other entry", 5); }},
      {"a target replaced although both copies failed",
       [](Scene& t) {
         // The new content is a valid copy of a listed source, but two failure lines leave only
         // the pattern in which the kit stays as it was.
         t.run.output = kBanner + kCopyFailed + kCopyFailed;
         t.after["BBS/MENU.BBS"] = File("new", 2);
       }},
  };
  for (const auto& c : cases) {
    // A new scene for each row keeps one row's change from reaching the next.
    Scene scene;
    c.breakRule(scene);
    EXPECT_NE(scene.Problems(), std::vector<std::string>{}) << c.what;
  }
}

TEST(ListMutator, TheSameNumberGivesTheSameList) {
  const std::vector<std::string> bases = {"4\r\nBOTH\r\nMENU\r\nA\r\nB\r\nC\r\nD\r\n"};
  int differing = 0;
  for (uint64_t index = 0; index < 50; ++index) {
    // The same four arguments must give the same list on every call, so that a list can be made
    // again from its numbers.
    EXPECT_EQ(sweep::MakeList(7, index, 0, bases), sweep::MakeList(7, index, 0, bases));
    if (sweep::MakeList(7, index, 0, bases) != sweep::MakeList(7, index, 1, bases)) ++differing;
  }
  // At least 41 of the 50 pairs must differ; the rest may turn out equal by chance.
  EXPECT_GT(differing, 40) << "another attempt gives another list";
}

TEST(ListMutator, KeepsListsAwayFromHardwareDevices) {
  EXPECT_TRUE(sweep::AvoidsHardwareDevices("1\r\nALL\r\nNUL\r\nCON\r\n"));
  // The refused names cover the end of a list without CR LF, mixed letter case, a name with an
  // extension and one behind a backslash. NUL and CON, in the accepted list above, are not
  // refused.
  for (const char* list : {"1\r\nALL\r\nAUX\r\n", "COM1", "x\r\nprn.bbs", "..\\LpT3"})
    EXPECT_FALSE(sweep::AvoidsHardwareDevices(list)) << list;
}

}  // namespace
