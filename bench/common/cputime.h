#pragma once
// CPU seconds for benchmarks on a shared machine, where wall times do not compare fairly.
#include <sys/resource.h>
#include <time.h>

namespace zdbench {

/// CPU seconds of this process so far, all threads.
inline double ProcessCPU() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/// CPU seconds of the calling thread so far: unlike the wall clock it does not grow while a loaded
/// machine runs other processes.
inline double ThreadCPU() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/// CPU seconds of the children this process waited for so far (user and system).
inline double ChildrenCPU() {
  struct rusage u {};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace zdbench
