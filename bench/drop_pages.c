/* Drops the cached pages of every regular file in the directories it is given and in
 * every directory below them, so that the next read of those files comes from the device. Only clean pages can be dropped:
 * run `sync` first. With --resident it drops nothing and prints how many pages of those
 * files are still in the page cache (the check that dropping worked).
 *
 * Usage: drop_pages [--resident] DIR...
 * Used by compare.sh as part of the verification yardstick and before each check run. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static long resident_pages(int fd, off_t size) {
  if (size == 0) return 0;
  void* map = mmap(NULL, (size_t)size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return -1;
  long page = sysconf(_SC_PAGESIZE);
  size_t pages = ((size_t)size + (size_t)page - 1) / (size_t)page;
  unsigned char* vec = malloc(pages);
  long count = -1;
  if (vec != NULL && mincore(map, (size_t)size, vec) == 0) {
    count = 0;
    for (size_t i = 0; i < pages; ++i) count += vec[i] & 1;
  }
  free(vec);
  munmap(map, (size_t)size);
  return count;
}

static int report;
static long total;

static int visit(const char* path, const struct stat* seen, int type, struct FTW* where) {
  (void)seen;
  (void)where;
  if (type != FTW_F) return 0;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  int failed = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (report) {
      long pages = resident_pages(fd, st.st_size);
      if (pages < 0) {
        perror(path);
        failed = 1;
      } else {
        total += pages;
      }
    } else if (posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      fprintf(stderr, "%s: posix_fadvise failed\n", path);
      failed = 1;
    }
  }
  close(fd);
  return failed;
}

int main(int argc, char** argv) {
  report = argc > 1 && strcmp(argv[1], "--resident") == 0;
  for (int a = 1 + report; a < argc; ++a) {
    int result = nftw(argv[a], visit, 64, FTW_PHYS | FTW_MOUNT);
    if (result < 0) perror(argv[a]);
    if (result != 0) return 1;
  }
  if (report) printf("%ld\n", total);
  return 0;
}
