// The new-file mode of path.h, in a file of its own: the streams need it without the rest of the
// path functions.
#include "quendle/text/path.h"

#include <sys/stat.h>

#include <cstdio>

unsigned zNewFileMode() {
  // The kernel shows the mask in the process's status; only where it does not is the mask read by
  // setting it.
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return 0666u & ~mask;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~unsigned(mask);
}
