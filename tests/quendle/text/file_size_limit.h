#pragma once
// A full disk for the tests: while a FileSizeLimit lives, files this process writes cannot grow
// past the given size; a write past it fails with EFBIG (the signal that would end the process is
// ignored meanwhile).
#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_Old);
    m_OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_Old;
    limited.rlim_cur = bytes;
    m_bSet = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_Old);
    signal(SIGXFSZ, m_OldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool IsSet() const { return m_bSet; }

private:
  rlimit m_Old{};
  sighandler_t m_OldHandler = SIG_DFL;
  bool m_bSet = false;
};
