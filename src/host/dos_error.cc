#include "host/dos_error.h"

#include <cstring>

namespace host {

namespace {

struct Meaning {
  int err;
  uint16_t code, extended;
};

// The errno values of a disk or device that cannot serve the call, with the DOS critical error each
// plays (EIO: a write fault while writing, a read fault otherwise; ENOSPC on a device: out of paper).
constexpr Meaning kHardware[] = {
    {EROFS, kWriteProtected, 0},      {ENXIO, kUnknownUnit, 0},         {ENODEV, kUnknownUnit, 0},
    {ENOMEDIUM, kDriveNotReady, 0},   {ETIMEDOUT, kDriveNotReady, 0},   {ESTALE, kDriveNotReady, 0},
    {ENOTCONN, kDriveNotReady, 0},    {EHOSTDOWN, kDriveNotReady, 0},   {ENOLINK, kDriveNotReady, 0},
    {ECOMM, kDriveNotReady, 0},       {EMEDIUMTYPE, kUnknownMedia, 0},  {EUCLEAN, kGeneralFailure, 0},
    {EBADMSG, kGeneralFailure, 0},    {EREMOTEIO, kGeneralFailure, 0},
};

// The ordinary refusals; any other errno is access denied for no reason named.
constexpr Meaning kRefusals[] = {
    {ENOENT, kFileNotFound, kFileNotFound},   {ENOTDIR, kPathNotFound, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound, kPathNotFound}, {ELOOP, kPathNotFound, kPathNotFound},
    {EMFILE, kTooManyOpenFiles, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles, kTooManyOpenFiles},
    {ETXTBSY, kAccessDenied, kSharingViolation}, {EAGAIN, kAccessDenied, kLockViolation},
    {EBADF, kInvalidHandle, kInvalidHandle},  {EACCES, kAccessDenied, kAccessDenied},
    {EPERM, kAccessDenied, kAccessDenied},    {ENOSPC, kAccessDenied, kDiskFull},
    {EDQUOT, kAccessDenied, kDiskFull},       {EFBIG, kAccessDenied, kDiskFull},
    {EXDEV, kAccessDenied, kNotSameDevice},   {EBUSY, kAccessDenied, kNotSameDevice},  // a rename over a mount point
};

}  // namespace

DosStatus RefusalOrThrow(int err, bool disk, bool writing) {
  if (err == EIO) throw CriticalError{writing ? kWriteFault : kReadFault, disk, err};
  if (err == ENOSPC && !disk) throw CriticalError{kPrinterOutOfPaper, false, err};
  for (const Meaning& meaning : kHardware)
    if (meaning.err == err) throw CriticalError{static_cast<uint8_t>(meaning.code), disk, err};
  for (const Meaning& meaning : kRefusals)
    if (meaning.err == err) return {meaning.code, meaning.extended, err};
  return {kAccessDenied, kOtherRefusal, err};
}

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace host
