/*
 * Turns an errno value into a DosCode, taking into account what was being attempted.
 * TranslateErrno asks RequestRule first and falls back to a general table when no rule matches. In
 * that table only EIO still depends on the request, through InputOutputFault.
 */
#include <cerrno>

#include "host/dos_code.h"

namespace merlox::host {
namespace {

// The rules that hold for one kind of request only; false when the general table applies.
bool RequestRule(int err, Request request, DosCode* out) {
  switch (request) {
    case Request::kCreate:
      // Lack of room while creating counts as a full directory; the same ENOSPC from a write has
      // no rule here and becomes kCondShortWrite in the general table.
      if (err == ENOSPC || err == EDQUOT || err == EMLINK) {
        *out = DosCode::Condition(kCondDirectoryFull);
        return true;
      }
      // A name the file system will not hold (FAT refuses "?" and, through some drivers,
      // letters outside ASCII), whatever the driver calls it.
      if (err == EINVAL || err == EILSEQ) {
        *out = DosCode::Condition(kCondBadName);
        return true;
      }
      return false;
    case Request::kRename:
      // The general table has no case for EEXIST, so without this rule a rename onto a taken name
      // would end as kCondOther.
      if (err == EEXIST) {
        *out = DosCode::Condition(kCondAccessDenied);
        return true;
      }
      return false;
    case Request::kDirectory:
      // ENOTDIR needs no rule here, since the general table already answers it with
      // kCondPathNotFound.
      if (err == ENOENT) {
        *out = DosCode::Condition(kCondPathNotFound);
        return true;
      }
      return false;
    case Request::kDriveRoot:
      // A missing root is a device error, not a missing file or path.
      if (err == ENOENT || err == ENOTDIR) {
        *out = DosCode::Device(kDevNotReady);
        return true;
      }
      return false;
    default:
      return false;
  }
}

int InputOutputFault(Request request) {
  switch (request) {
    case Request::kRead: return kDevReadFault;
    case Request::kWrite:
    case Request::kCreate:
    case Request::kRename: return kDevWriteFault;
    default: return kDevGeneralFailure;
  }
}

}  // namespace

DosCode TranslateErrno(int err, Request request) {
  DosCode ruled;
  // This must precede the switch: ENOENT, for one, would otherwise give kCondFileNotFound even for
  // a directory or drive root.
  if (RequestRule(err, request, &ruled)) return ruled;
  switch (err) {
    case 0:
      return DosCode::None();
    case ENOENT:
      return DosCode::Condition(kCondFileNotFound);
    case ENOTDIR:
    case ELOOP:
      return DosCode::Condition(kCondPathNotFound);
    case EMFILE:
    case ENFILE:
      return DosCode::Condition(kCondTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosCode::Condition(kCondAccessDenied);
    case EBADF:
      return DosCode::Condition(kCondBadHandle);
    case ENAMETOOLONG:
      return DosCode::Condition(kCondBadName);
    case EXDEV:
      return DosCode::Condition(kCondNotSameDevice);
    case EBUSY:
    case ETXTBSY:
      return DosCode::Condition(kCondSharing);
    case EAGAIN:
      return DosCode::Condition(kCondLocking);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosCode::Condition(kCondShortWrite);
    case EROFS:
      return DosCode::Device(kDevWriteProtected);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DosCode::Device(kDevNotReady);
    case EIO:
      return DosCode::Device(InputOutputFault(request));
    // Also takes codes that only a request rule knows, such as EINVAL from anything but a create.
    default:
      return DosCode::Condition(kCondOther);
  }
}

}  // namespace merlox::host
