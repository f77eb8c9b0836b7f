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

}  // namespace

uint64_t DiskFree(Dos& dos, const std::string& drive) {
  return Measure(dos, drive, Figure::kFree);
}

uint64_t DiskTotal(Dos& dos, const std::string& drive) {
  return Measure(dos, drive, Figure::kTotal);
}

int CurrentDrive(Dos& dos) {
  DosOperation op(*dos.error);
  return static_cast<unsigned char>(dos.drives->CurrentDrive());
}

}  // namespace merlox
