/* Where a server's time goes under load, for bench/web_load.py --where:
 * loaded into gridwit-web with LD_PRELOAD (its game processes are forks of
 * it and keep it), this records every lock of a data folder's lock files
 * (how long it was waited for and held, shared or alone), every fsync and
 * every fork, one line each, appended to the file named by LOCK_TIMES_FILE:
 *
 *   lock GW.LCK|GWTURN.LCK shared|alone WAIT_US HOLD_US
 *   fsync NAME US
 *   fork US
 *
 * The game itself is not changed; nothing is recorded without the
 * variable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#define MOST_FDS 4096

static struct {
  char name[16];
  long long asked;  /* first try, microseconds; 0 when none */
  long long got;    /* when held; 0 when not */
  int shared;
} locks[MOST_FDS];

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void record(const char *line) {
  const char *path = getenv("LOCK_TIMES_FILE");
  if (path == NULL) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, strlen(line));
  (void)ignored;
  close(fd);
}

/* The last component of the file behind fd, or "" */
static void name_of(int fd, char *name, size_t size) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  name[0] = 0;
  if (n <= 0) return;
  target[n] = 0;
  const char *slash = strrchr(target, '/');
  const char *last = slash ? slash + 1 : target;
  const size_t length = strnlen(last, size - 1);
  memcpy(name, last, length);
  name[length] = 0;
}

/* The folder's lock and its turnstile are recorded, by their names. */
static int is_folder_lock(int fd) {
  char name[256];
  name_of(fd, name, sizeof name);
  if (strcasecmp(name, "GW.LCK") != 0 && strcasecmp(name, "GWTURN.LCK") != 0) return 0;
  snprintf(locks[fd].name, sizeof locks[fd].name, "%s", strcasecmp(name, "GW.LCK") == 0 ? "GW.LCK" : "GWTURN.LCK");
  return 1;
}

static void finish(int fd) {
  if (fd < 0 || fd >= MOST_FDS || locks[fd].got == 0) return;
  char line[128];
  snprintf(line, sizeof line, "lock %s %s %lld %lld\n", locks[fd].name, locks[fd].shared ? "shared" : "alone",
           locks[fd].got - locks[fd].asked, now_us() - locks[fd].got);
  record(line);
  locks[fd].asked = locks[fd].got = 0;
}

int flock(int fd, int operation) {
  static int (*real)(int, int);
  if (real == NULL) real = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  const int tracked = fd >= 0 && fd < MOST_FDS && getenv("LOCK_TIMES_FILE") != NULL && is_folder_lock(fd);
  if (tracked && (operation & LOCK_UN)) finish(fd);
  if (tracked && !(operation & LOCK_UN) && locks[fd].asked == 0) locks[fd].asked = now_us();
  const int result = real(fd, operation);
  const int saved = errno;
  if (tracked && result == 0 && !(operation & LOCK_UN)) {
    locks[fd].got = now_us();
    locks[fd].shared = (operation & LOCK_SH) != 0;
  }
  if (tracked && result != 0 && errno != EWOULDBLOCK && errno != EINTR) locks[fd].asked = 0;
  errno = saved;
  return result;
}

int close(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
  if (fd >= 0 && fd < MOST_FDS) {
    if (locks[fd].got != 0) finish(fd);
    locks[fd].asked = 0;
  }
  return real(fd);
}

int fsync(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  char name[256];
  name_of(fd, name, sizeof name);
  const long long t0 = now_us();
  const int result = real(fd);
  const int saved = errno;
  char line[320];
  snprintf(line, sizeof line, "fsync %s %lld\n", name[0] ? name : "?", now_us() - t0);
  record(line);
  errno = saved;
  return result;
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  char name[256];
  name_of(fd, name, sizeof name);
  const long long t0 = now_us();
  const int result = real(fd);
  const int saved = errno;
  char line[320];
  snprintf(line, sizeof line, "fsync %s %lld\n", name[0] ? name : "?", now_us() - t0);
  record(line);
  errno = saved;
  return result;
}

pid_t fork(void) {
  static pid_t (*real)(void);
  if (real == NULL) real = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
  const long long t0 = now_us();
  const pid_t pid = real();
  if (pid > 0) {
    char line[64];
    snprintf(line, sizeof line, "fork %lld\n", now_us() - t0);
    record(line);
  }
  return pid;
}
