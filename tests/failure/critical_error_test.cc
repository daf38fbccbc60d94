#include <gtest/gtest.h>

#include <cerrno>

#include "dos/dos_error.h"
#include "failure/call_site.h"

namespace {

struct CriticalCase {
  dos::CriticalError critical;
  FailureCode expected;
};

class CriticalErrorTable : public ::testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalErrorTable, RaisesItsNumberedError) {
  try {
    CriticalErrorHandler(GetParam().critical);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DiskAndDevice, CriticalErrorTable,
    ::testing::Values(CriticalCase{{dos::kWriteProtected, true}, kPermissionDenied},
                      CriticalCase{{dos::kWriteProtected, false}, kPermissionDenied},
                      CriticalCase{{dos::kUnknownUnit, true}, kDeviceUnavailable},
                      CriticalCase{{dos::kDriveNotReady, true}, kDiskNotReady},
                      CriticalCase{{dos::kDriveNotReady, false}, kDeviceTimeout},
                      CriticalCase{{dos::kUnknownMedia, true}, kDiskMediaError},
                      CriticalCase{{dos::kUnknownMedia, false}, kDeviceIoError},
                      CriticalCase{{dos::kWriteFault, false}, kDeviceFault},
                      CriticalCase{{dos::kReadFault, true}, kDeviceIoError},
                      CriticalCase{{dos::kGeneralFailure, true}, kDeviceIoError}));

struct ErrnoCase {
  int err;
  bool writing;
  dos::ErrnoKind kind;
  uint16_t code;  // DOS code of a refusal, critical code otherwise
};

class HostErrors : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(HostErrors, MapOntoDosTerms) {
  dos::DosStatus status;
  dos::CriticalError critical;
  const ErrnoCase& c = GetParam();
  ASSERT_EQ(dos::ClassifyErrno(c.err, true, c.writing, status, critical), c.kind);
  if (c.kind == dos::ErrnoKind::kRefusal) {
    EXPECT_EQ(status.code, c.code);
  }
  if (c.kind == dos::ErrnoKind::kCritical) {
    EXPECT_EQ(critical.code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errno, HostErrors,
    ::testing::Values(ErrnoCase{ENOENT, false, dos::ErrnoKind::kRefusal, dos::kFileNotFound},
                      ErrnoCase{ENOTDIR, false, dos::ErrnoKind::kRefusal, dos::kPathNotFound},
                      ErrnoCase{EMFILE, false, dos::ErrnoKind::kRefusal, dos::kTooManyOpenFiles},
                      ErrnoCase{EACCES, false, dos::ErrnoKind::kRefusal, dos::kAccessDenied},
                      ErrnoCase{ENOSPC, true, dos::ErrnoKind::kShortTransfer, 0},
                      ErrnoCase{EIO, false, dos::ErrnoKind::kCritical, dos::kReadFault},
                      ErrnoCase{EIO, true, dos::ErrnoKind::kCritical, dos::kWriteFault},
                      ErrnoCase{EROFS, true, dos::ErrnoKind::kCritical, dos::kWriteProtected},
                      ErrnoCase{ENOMEDIUM, false, dos::ErrnoKind::kCritical, dos::kDriveNotReady},
                      ErrnoCase{EMEDIUMTYPE, false, dos::ErrnoKind::kCritical, dos::kUnknownMedia},
                      ErrnoCase{ENXIO, false, dos::ErrnoKind::kCritical, dos::kUnknownUnit}));

// Access denied comes for several reasons, which the extended code tells
// apart: a copy writes in place only where permission was refused, and
// only a rename refused over a mount point is made up for.
TEST(HostErrors, AccessDeniedTellsItsReasonByTheExtendedCode) {
  struct {
    int err;
    uint16_t extended;
  } cases[] = {{EACCES, dos::kAccessDenied},   {EPERM, dos::kAccessDenied},
               {ENOSPC, dos::kDiskFull},       {EDQUOT, dos::kDiskFull},
               {EXDEV, dos::kNotSameDevice},   {EBUSY, dos::kNotSameDevice},
               {ETXTBSY, dos::kSharingViolation}, {EAGAIN, dos::kLockViolation},
               {EISDIR, dos::kOtherRefusal},   {EINVAL, dos::kOtherRefusal}};
  for (const auto& c : cases) {
    const dos::DosStatus status = dos::RefusalOrThrow(c.err, true, true);
    EXPECT_EQ(status.code, dos::kAccessDenied) << c.err;
    EXPECT_EQ(status.extended, c.extended) << c.err;
    EXPECT_EQ(status.permission(), c.extended == dos::kAccessDenied) << c.err;
    EXPECT_EQ(status.sharing(), c.err == ETXTBSY || c.err == EAGAIN) << c.err;
    EXPECT_EQ(status.notSameDevice(), c.extended == dos::kNotSameDevice) << c.err;
  }
  EXPECT_THROW(dos::RefusalOrThrow(EIO, true, false), dos::CriticalError);
  EXPECT_THROW(dos::RefusalOrThrow(EROFS, true, true), dos::CriticalError);
}

TEST(CallSites, TheInnermostSiteLocatesTheFailure) {
  try {
    AtSite(CallSite::kDriverLoadList, [] { AtSite(CallSite::kLoadCount, [] { RaiseFailure(kOverflow); }); });
    FAIL() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kOverflow);
    EXPECT_EQ(failure.location().Segment, kCodeSegment);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kLoadCount));
  }
}

TEST(CallSites, AHardwareFailureBecomesItsNumberedError) {
  try {
    AtSite(CallSite::kRotateFirstCopy, [] { throw dos::CriticalError{dos::kWriteProtected, true}; });
    FAIL() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kPermissionDenied);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kRotateFirstCopy));
  }
}

}  // namespace
