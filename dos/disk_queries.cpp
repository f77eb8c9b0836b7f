#include "dos/disk_queries.h"

namespace merlox {

namespace {

enum class Figure { kFree, kTotal };

uint64_t Measure(Dos& dos, const std::string& drive, Figure figure) {
  DosOperation op(*dos.error);
  uint64_t total = 0;
  uint64_t free = 0;
  if (!op.Request(dos.drives->Space(drive, &total, &free))) return 0;
  return figure == Figure::kFree ? free : total;
}

// Works on the text alone: "/mnt/c" gives "/mnt", while "/mnt" gives "/".
std::string ParentOf(const std::string& hostDir) {
  const size_t slash = hostDir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return hostDir.substr(0, slash);
}

}  // namespace

bool HostDirectoryOf(Dos& dos, std::string dosDir, std::string* hostDir) {
  if (dosDir.empty()) return false;
  // The final backslash makes the whole path the parent to resolve. "C:" stays as it is, since
  // "C:\" would mean the root rather than the drive's current directory.
  if (dosDir.back() != '\\' && dosDir.back() != ':') dosDir += '\\';
  host::Drives::Location where;
  if (!dos.drives->ResolveParent(dosDir, &where).ok()) return false;
  *hostDir = where.dir;
  return true;
}

Medium MediumOf(Dos& dos, const std::string& dosDir) {
  Medium medium;
  const host::DriveSetting* drive = dosDir.empty() ? nullptr : dos.drives->Setting(dosDir[0]);
  if (drive == nullptr) return medium;
  std::string dir;
  if (!HostDirectoryOf(dos, dosDir, &dir)) dir = drive->root;
  host::FileStat st;
  host::FileStat above;
  if (dos.fs->Stat(dir, &st) != 0) return medium;
  medium.device = st.device;
  // Compares with the directory above the drive's root, not above `dir`; if that cannot be read,
  // `own` stays false.
  medium.own = dos.fs->Stat(ParentOf(drive->root), &above) == 0 && above.device != st.device;
  return medium;
}

uint64_t DiskFree(Dos& dos, const std::string& drive) {
  return Measure(dos, drive, Figure::kFree);
}

uint64_t DiskTotal(Dos& dos, const std::string& drive) {
  return Measure(dos, drive, Figure::kTotal);
}

bool FixedSizeDrive(Dos& dos, const std::string& drive) {
  const host::DriveSetting* setting = drive.empty() ? nullptr : dos.drives->Setting(drive[0]);
  return setting != nullptr && setting->capacity.has_value();
}

void BeginDisk(Dos& dos, const std::string& drive) {
  if (!drive.empty()) dos.drives->BeginDisk(drive[0]);
}

int CurrentDrive(Dos& dos) {
  DosOperation op(*dos.error);
  // The cast keeps character codes above 127 from turning negative.
  return static_cast<unsigned char>(dos.drives->CurrentDrive());
}

}  // namespace merlox
