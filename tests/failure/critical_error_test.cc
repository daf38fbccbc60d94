/*
 * Checks the two steps by which a host error becomes a numbered failure, and the place that
 * failure reports. An errno goes through host::RefusalOrThrow, which either returns a DosStatus
 * for a refusal or throws a CriticalError for a hardware fault. CriticalErrorHandler turns such a
 * fault into a Failure with its FailureCode, and AtSite gives a Failure the segment and offset of
 * the call it arose in. The mappings are tables of parameters, so a new case is one more row,
 * while the call-site tests run nested or throwing lambdas.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "host/dos_error.h"
#include "failure/call_site.h"

namespace {

// The braces of `critical` hold the critical code and then whether a disk raised it. The flag can
// change the result: kDriveNotReady is kDiskNotReady with true but kDeviceTimeout with false,
// while kWriteProtected is kPermissionDenied with either.
struct CriticalCase {
  CriticalError critical;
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
    ::testing::Values(CriticalCase{{kWriteProtected, true}, FailureCode::kPermissionDenied},
                      CriticalCase{{kWriteProtected, false}, FailureCode::kPermissionDenied},
                      CriticalCase{{kUnknownUnit, true}, FailureCode::kDeviceUnavailable},
                      CriticalCase{{kDriveNotReady, true}, FailureCode::kDiskNotReady},
                      CriticalCase{{kDriveNotReady, false}, FailureCode::kDeviceTimeout},
                      CriticalCase{{kUnknownMedia, true}, FailureCode::kDiskMediaError},
                      CriticalCase{{kUnknownMedia, false}, FailureCode::kDeviceIoError},
                      CriticalCase{{kPrinterOutOfPaper, false}, FailureCode::kOutOfPaper},
                      CriticalCase{{kWriteFault, false}, FailureCode::kDeviceFault},
                      CriticalCase{{kReadFault, true}, FailureCode::kDeviceIoError},
                      CriticalCase{{kGeneralFailure, true}, FailureCode::kDeviceIoError}));

// One errno and the way it must come out: `critical` says whether it is thrown or returned, and so
// which set of codes `code` belongs to. `writing` matters for EIO, which is kReadFault when false
// and kWriteFault when true.
struct ErrnoCase {
  int err;
  bool writing;
  bool critical;
  uint16_t code;  // DOS code of a refusal, critical code otherwise
};

class HostErrors : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(HostErrors, MapOntoDosTerms) {
  const ErrnoCase& c = GetParam();
  try {
    // The second argument is true, so each row is taken as a disk's error; a device's is tried in
    // the full-disk test below.
    const DosStatus status = host::RefusalOrThrow(c.err, true, c.writing);
    // Both branches check `critical`, so an errno that takes the wrong way out fails even if its
    // number happens to match.
    EXPECT_FALSE(c.critical) << c.err;
    EXPECT_EQ(status.code, c.code);
    // The errno is kept beside the DOS code, since several errnos share one code.
    EXPECT_EQ(status.cause, c.err);
  } catch (const CriticalError& critical) {
    EXPECT_TRUE(c.critical) << c.err;
    EXPECT_EQ(critical.code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Errno, HostErrors,
                         ::testing::Values(ErrnoCase{ENOENT, false, false, kFileNotFound},
                                           ErrnoCase{ENOTDIR, false, false, kPathNotFound},
                                           ErrnoCase{EMFILE, false, false, kTooManyOpenFiles},
                                           ErrnoCase{EACCES, false, false, kAccessDenied},
                                           ErrnoCase{EIO, false, true, kReadFault},
                                           ErrnoCase{EIO, true, true, kWriteFault},
                                           ErrnoCase{EROFS, true, true, kWriteProtected},
                                           ErrnoCase{ENOMEDIUM, false, true, kDriveNotReady},
                                           ErrnoCase{EMEDIUMTYPE, false, true, kUnknownMedia},
                                           ErrnoCase{ENXIO, false, true, kUnknownUnit}));

// A full disk or quota is a short transfer to a write, and a refusal to
// anything else; a device without room (a printer out of paper) fails.
TEST(HostErrors, AFullDiskIsAShortWrite) {
  // EFBIG, a file grown past its size limit, counts as a full disk along with ENOSPC and EDQUOT.
  for (const int err : {ENOSPC, EDQUOT, EFBIG}) EXPECT_TRUE(host::DiskFull(err)) << err;
  EXPECT_FALSE(host::DiskFull(EIO));
  try {
    (void)host::RefusalOrThrow(ENOSPC, false, true);
    // Without this a plain return would pass, as the checks below run only when something is
    // thrown.
    ADD_FAILURE() << "no hardware failure";
  } catch (const CriticalError& critical) {
    EXPECT_EQ(critical.code, kPrinterOutOfPaper);
    EXPECT_FALSE(critical.disk);
  }
}

// Access denied comes for several reasons, which the extended code tells
// apart: a copy writes in place only where permission was refused, and
// only a rename refused over a mount point is made up for.
TEST(HostErrors, AccessDeniedTellsItsReasonByTheExtendedCode) {
  struct {
    int err;
    uint16_t extended;
  } cases[] = {{EACCES, kAccessDenied},   {EPERM, kAccessDenied},
               {ENOSPC, kDiskFull},       {EDQUOT, kDiskFull},
               {EXDEV, kNotSameDevice},   {EBUSY, kNotSameDevice},
               {ETXTBSY, kSharingViolation}, {EAGAIN, kLockViolation},
               {EISDIR, kOtherRefusal},   {EINVAL, kOtherRefusal}};
  for (const auto& c : cases) {
    const DosStatus status = host::RefusalOrThrow(c.err, true, true);
    EXPECT_EQ(status.code, kAccessDenied) << c.err;
    EXPECT_EQ(status.extended, c.extended) << c.err;
    // Of these rows only EACCES and EPERM are permission refusals; ENOSPC has the same code
    EXPECT_EQ(status.permission(), c.extended == kAccessDenied) << c.err;
    EXPECT_EQ(status.sharing(), c.err == ETXTBSY || c.err == EAGAIN) << c.err;
    EXPECT_EQ(status.notSameDevice(), c.extended == kNotSameDevice) << c.err;
  }
  // Hardware errors never come back as access denied: these two leave by the throw, even for a
  // disk.
  EXPECT_THROW(host::RefusalOrThrow(EIO, true, false), CriticalError);
  EXPECT_THROW(host::RefusalOrThrow(EROFS, true, true), CriticalError);
}

TEST(CallSites, TheInnermostSiteLocatesTheFailure) {
  try {
    // The failure passes through two sites on its way out; kLoadCount, the inner one, must stay in
    // its location, and kDriverLoadList must not overwrite it.
    AtSite(CallSite::kDriverLoadList, [] { AtSite(CallSite::kLoadCount, [] { RaiseFailure(FailureCode::kOverflow); }); });
    FAIL() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kOverflow);
    EXPECT_EQ(failure.location().Segment, kCodeSegment);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kLoadCount));
  }
}

TEST(CallSites, AHardwareFailureBecomesItsNumberedError) {
  try {
    // AtSite has to catch a CriticalError as well as a Failure: the write-protect fault thrown
    // here leaves as kPermissionDenied, as in the first table, with this copy's offset.
    AtSite(CallSite::kRotateFirstCopy, [] { throw CriticalError{kWriteProtected, true}; });
    FAIL() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kPermissionDenied);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kRotateFirstCopy));
  }
}

}  // namespace
