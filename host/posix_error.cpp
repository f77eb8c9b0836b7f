#include <cerrno>

#include "host/dos_code.h"

namespace merlox::host {

DosCode TranslateErrno(int err, Access access) {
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
      return DosCode::Condition(4);
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosCode::Condition(kCondAccessDenied);
    case EBADF:
      return DosCode::Condition(kCondBadHandle);
    case ENAMETOOLONG:
      return DosCode::Condition(kCondBadName);
    case EXDEV:
      return DosCode::Condition(17);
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
      if (access == Access::kWrite) return DosCode::Device(kDevWriteFault);
      if (access == Access::kRead) return DosCode::Device(kDevReadFault);
      return DosCode::Device(kDevGeneralFailure);
    default:
      return DosCode::Condition(kCondOther);
  }
}

}  // namespace merlox::host
