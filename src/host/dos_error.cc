#include "host/dos_error.h"

#include <cerrno>

namespace host {

namespace {

bool Critical(uint8_t code, bool disk, CriticalError& critical) {
  critical = CriticalError{code, disk};
  return true;
}

// The errno values that stand for a disk or device that cannot serve the
// call, with the DOS critical error each one plays.
bool CriticalFor(int err, bool disk, bool writing, CriticalError& critical) {
  switch (err) {
    case EIO:
      return Critical(writing ? kWriteFault : kReadFault, disk, critical);
    case EROFS:
      return Critical(kWriteProtected, disk, critical);
    case ENXIO:
    case ENODEV:
      return Critical(kUnknownUnit, disk, critical);
    case ENOMEDIUM:
    case ETIMEDOUT:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ENOLINK:
    case ECOMM:
      return Critical(kDriveNotReady, disk, critical);
    case EMEDIUMTYPE:
      return Critical(kUnknownMedia, disk, critical);
    case EUCLEAN:
    case EBADMSG:
    case EREMOTEIO:
      return Critical(kGeneralFailure, disk, critical);
    default:
      return false;
  }
}

DosStatus RefusalFor(int err) {
  switch (err) {
    case ENOENT:
      return {kFileNotFound, kFileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return {kPathNotFound, kPathNotFound};
    case EMFILE:
    case ENFILE:
      return {kTooManyOpenFiles, kTooManyOpenFiles};
    case ETXTBSY:
      return {kAccessDenied, kSharingViolation};
    case EAGAIN:
      return {kAccessDenied, kLockViolation};
    case EBADF:
      return {kInvalidHandle, kInvalidHandle};
    case EACCES:
    case EPERM:
      return {kAccessDenied, kAccessDenied};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return {kAccessDenied, kDiskFull};
    case EXDEV:
    case EBUSY:  // a rename over a mount point
      return {kAccessDenied, kNotSameDevice};
    default:
      return {kAccessDenied, kOtherRefusal};
  }
}

}  // namespace

ErrnoKind ClassifyErrno(int err, bool disk, bool writing, DosStatus& status,
                        CriticalError& critical) {
  if (CriticalFor(err, disk, writing, critical)) return ErrnoKind::kCritical;
  if (writing && (err == ENOSPC || err == EDQUOT || err == EFBIG)) return ErrnoKind::kShortTransfer;
  status = RefusalFor(err);
  return ErrnoKind::kRefusal;
}

DosStatus RefusalOrThrow(int err, bool disk, bool writing) {
  DosStatus status;
  CriticalError critical;
  switch (ClassifyErrno(err, disk, writing, status, critical)) {
    case ErrnoKind::kCritical:
      throw critical;
    case ErrnoKind::kShortTransfer:
      return RefusalFor(err);
    case ErrnoKind::kRefusal:
      break;
  }
  return status;
}

}  // namespace host
