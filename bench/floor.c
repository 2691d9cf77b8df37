/* The floor of publishing a page: the least work any program must do to put
 * a page of this size in place safely, with nothing else around it. One
 * process reads the finished page, writes it into a new file in the page's
 * folder, forces that to disk, renames it over the old page and forces the
 * folder to disk. No conversion, no settings file, no locale, no C++ run-time:
 * what closure-report spends beyond this is its own.
 *
 *   closure-floor EXPECTED_PAGE PAGE
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The block the page is copied in. Static and of a fixed size: the pages a
 * block touches are the floor's own start-up cost, as the program's are. */
static char block[128 * 1024];

static int fail(const char* what, const char* path) {
  fprintf(stderr, "closure-floor: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

static int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: closure-floor EXPECTED_PAGE PAGE\n");
    return 2;
  }
  const char* expected = argv[1];
  const char* page = argv[2];

  /* The new file beside the page: PAGE.new, in the page's own folder. */
  size_t length = strlen(page);
  char* temp = malloc(length + 5);
  if (temp == NULL) return fail("out of memory for", page);
  memcpy(temp, page, length);
  memcpy(temp + length, ".new", 5);
  const char* slash = strrchr(page, '/');
  char* folder = slash == NULL ? strdup(".") : strndup(page, (size_t)(slash - page) + 1);
  if (folder == NULL) return fail("out of memory for", page);

  int in = open(expected, O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("can't open", expected);
  int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return fail("can't create", temp);
  for (;;) {
    ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("can't read", expected);
    if (n == 0) break;
    if (write_all(out, block, (size_t)n) != 0) return fail("can't write", temp);
  }
  close(in);
  if (fsync(out) != 0) return fail("can't sync", temp);
  if (close(out) != 0) return fail("can't close", temp);
  if (rename(temp, page) != 0) return fail("can't rename over", page);
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("can't open", folder);
  if (fsync(dir) != 0) return fail("can't sync", folder);
  close(dir);
  return 0;
}
