/* Makes a benchmark's file set: COUNT files of MIN to MAX bytes each, of pseudo-random
 * bytes (the same set every time), in DIR itself or in a tree below it.
 *
 * Usage: make_files DIR COUNT MIN MAX [PER_DIR [PER_TOP]]
 *   Without PER_DIR the files are DIR/f000000, DIR/f000001, ...
 *   With PER_DIR they are PER_DIR to a directory DIR/dNNN/sNNN/, PER_TOP (default 100)
 *   such directories to each dNNN: 100,000 files with PER_DIR 20 are 5,000 directories
 *   of 20 files in 50 top directories.
 * A file's size steps through MIN to MAX by a fixed stride, so the sizes are spread evenly
 * and the total is the same on every run. DIR must exist; the files must not.
 * Prints nothing; exits 1 with a message on the first failure. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static uint64_t state = 0x9E3779B97F4A7C15u;

/* xorshift64*: fast, and the bytes do not compress or deduplicate. */
static uint64_t next_word(void) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1Du;
}

static int fail(const char* what, const char* path) {
  fprintf(stderr, "make_files: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

static int parse(const char* text, long* value) {
  char* end;
  errno = 0;
  *value = strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && *value >= 0;
}

/* Writes `size` fresh bytes to a new file, a chunk of at most `chunk` bytes at a time. */
static int write_file(const char* path, long size, unsigned char* buffer, long chunk) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create", path);
  for (long left = size; left > 0;) {
    long part = left < chunk ? left : chunk;
    for (long i = 0; i < part; i += 8) {
      uint64_t word = next_word();
      memcpy(buffer + i, &word, 8);
    }
    for (long done = 0; done < part;) {
      ssize_t n = write(fd, buffer + done, (size_t)(part - done));
      if (n < 0) return fail("cannot write", path);
      done += n;
    }
    left -= part;
  }
  if (close(fd) != 0) return fail("cannot close", path);
  return 0;
}

int main(int argc, char** argv) {
  long count, min, max, per_dir = 0, per_top = 100;
  if (argc < 5 || argc > 7 || !parse(argv[2], &count) || !parse(argv[3], &min) ||
      !parse(argv[4], &max) || max < min || (argc > 5 && !parse(argv[5], &per_dir)) ||
      (argc > 6 && (!parse(argv[6], &per_top) || per_top == 0))) {
    fprintf(stderr, "usage: make_files DIR COUNT MIN MAX [PER_DIR [PER_TOP]]\n");
    return 2;
  }
  long chunk = max < (1L << 20) ? max : (1L << 20);
  unsigned char* buffer = malloc((size_t)chunk + 8);
  if (buffer == NULL) return fail("no memory for", argv[1]);
  char path[4096];
  long span = max - min + 1;
  for (long i = 0; i < count; ++i) {
    /* A stride prime to most spans walks every size before it repeats one. */
    long size = min + (long)(((uint64_t)i * 7919u) % (uint64_t)span);
    if (per_dir == 0) {
      snprintf(path, sizeof path, "%s/f%06ld", argv[1], i);
    } else {
      long leaf = i / per_dir, top = leaf / per_top;
      if (i % per_dir == 0) {
        if (leaf % per_top == 0) {
          snprintf(path, sizeof path, "%s/d%03ld", argv[1], top);
          if (mkdir(path, 0755) != 0) return fail("cannot make", path);
        }
        snprintf(path, sizeof path, "%s/d%03ld/s%03ld", argv[1], top, leaf % per_top);
        if (mkdir(path, 0755) != 0) return fail("cannot make", path);
      }
      snprintf(path, sizeof path, "%s/d%03ld/s%03ld/f%06ld", argv[1], top, leaf % per_top, i);
    }
    if (write_file(path, size, buffer, chunk) != 0) return 1;
  }
  free(buffer);
  return 0;
}
