// CopyFile when the host fails it at one step: the old target stays exactly
// as it was, no stand-in remains, both files are closed, and the failure
// is either the result -1 or a hardware failure that ends the run with its
// numbered error.
#include <dirent.h>

#include <optional>

#include "copy_fixture.h"
#include "failure/call_site.h"
#include "support/faulty_file_services.h"

namespace test {
namespace {

struct FaultCase {
  std::string name;
  FileCall call;
  int nth;  ///< the call's number, from 1
  Fault fault;
  std::optional<FailureCode> raised;  ///< none: the copy answers `result`
  int16_t result = -1;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> FaultCases() {
  // The source has four blocks (3 x 4096 + 100 bytes): four reads, four
  // writes.  No stand-in but for a refusal of permission is made up for by
  // writing in place.
  std::vector<FaultCase> cases;
  for (int block = 1; block <= 4; ++block) {
    const std::string n = std::to_string(block);
    cases.push_back({"ShortWriteAtBlock" + n, FileCall::kWrite, block, Fault::ShortTransfer()});
    cases.push_back({"RefusedWriteAtBlock" + n, FileCall::kWrite, block, Fault::Refusal(kAccessDenied)});
    cases.push_back({"FailedReadAtBlock" + n, FileCall::kRead, block, Fault::Refusal(kAccessDenied)});
    cases.push_back({"ReadFaultAtBlock" + n, FileCall::kRead, block, Fault::Hardware(kReadFault), FailureCode::kDeviceIoError});
    cases.push_back({"WriteFaultAtBlock" + n, FileCall::kWrite, block, Fault::Hardware(kWriteFault), FailureCode::kDeviceFault});
  }
  cases.push_back({"DriveNotReadyAtTheSourcesOpen", FileCall::kOpenRead, 1, Fault::Hardware(kDriveNotReady), FailureCode::kDiskNotReady});
  cases.push_back({"SourceChangedAtItsOpen", FileCall::kOpenRead, 1, Fault::Refusal(kAccessDenied, kOtherRefusal), {}, 5});
  cases.push_back({"TargetMayNotBeWritten", FileCall::kMayOpen, 2, Fault::Refusal(kAccessDenied)});
  cases.push_back({"WriteProtectedDisk", FileCall::kCreate, 1, Fault::Hardware(kWriteProtected), FailureCode::kPermissionDenied});
  cases.push_back({"WriteProtectedTarget", FileCall::kMayOpen, 1, Fault::Hardware(kWriteProtected), FailureCode::kPermissionDenied});
  cases.push_back({"DiskFullForTheStandIn", FileCall::kCreate, 1, Fault::Refusal(kAccessDenied, kDiskFull)});
  cases.push_back({"StandInRefusedOtherwise", FileCall::kCreate, 1, Fault::Refusal(kAccessDenied, kOtherRefusal)});
  cases.push_back({"StandInPathNotFound", FileCall::kCreate, 1, Fault::Refusal(kPathNotFound)});
  cases.push_back({"OwnershipFault", FileCall::kSetOwnership, 1, Fault::Hardware(kGeneralFailure), FailureCode::kDeviceIoError});
  cases.push_back({"OwnershipRefused", FileCall::kSetOwnership, 1, Fault::Refusal(kAccessDenied)});
  cases.push_back({"AttributesRefused", FileCall::kCopyAttributes, 1, Fault::Refusal(kAccessDenied)});
  cases.push_back({"AttributesFault", FileCall::kCopyAttributes, 1, Fault::Hardware(kReadFault), FailureCode::kDeviceIoError});
  cases.push_back({"SourceCloseFault", FileCall::kClose, 1, Fault::Hardware(kReadFault), FailureCode::kDeviceIoError});
  cases.push_back({"StampFault", FileCall::kSetStamp, 1, Fault::Hardware(kWriteFault), FailureCode::kDeviceFault});
  cases.push_back({"StandInCloseRefused", FileCall::kClose, 2, Fault::Refusal(kAccessDenied)});
  cases.push_back({"StandInCloseFault", FileCall::kClose, 2, Fault::Hardware(kWriteFault), FailureCode::kDeviceFault});
  cases.push_back({"RenameRefused", FileCall::kRename, 1, Fault::Refusal(kAccessDenied)});
  cases.push_back({"RenameFault", FileCall::kRename, 1, Fault::Hardware(kWriteProtected), FailureCode::kPermissionDenied});
  return cases;
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

class CopyFault : public CopyFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CopyFault, LeavesTheOldTargetAsItWas) {
  const FaultCase& c = GetParam();
  const std::string source = MakeSource(Pattern(3 * 4096 + 100, 1));
  const std::string target = MakeFile("screen.bbs", Pattern(2 * 4096 + 7, 2));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const Snapshot before = Take(target);
  const int descriptors = OpenDescriptors();

  FaultyFileServices faulty;
  faulty.Fail(c.call, c.nth, c.fault);
  {
    const UsingFiles scope(*this, faulty);
    if (!c.raised) {
      EXPECT_EQ(Copy(source, target), c.result);
    } else {
      try {
        AtSite(CallSite::kRotateFirstCopy, [&] { Copy(source, target); });
        ADD_FAILURE() << "no failure raised";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), *c.raised);
        EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kRotateFirstCopy));
      }
    }
  }
  EXPECT_GE(faulty.Count(c.call), c.nth) << "the fault was never reached";
  EXPECT_EQ(Take(target), before);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"new.bbs", "screen.bbs"}));
  // A handle that the host failed to close is the host's; every other is
  // closed, and the places go with the run.
  faulty.DropPlaces();
  if (c.call != FileCall::kClose) {
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CopyFault, ::testing::ValuesIn(FaultCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace test
