// A fuzz target's scratch file: one per process under /tmp, removed when the run ends (libFuzzer
// ends a timed run with exit(), which runs the destructors of function-local statics). A run that
// crashes leaves it beside the crash's input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class zcFuzzScratchFile
{
public:
    zcFuzzScratchFile(const std::string& stem, const std::string& ending)
        : m_sPath("/tmp/" + stem + std::to_string(::getpid()) + ending)
    {
    }
    ~zcFuzzScratchFile() { std::remove(m_sPath.c_str()); }
    zcFuzzScratchFile(const zcFuzzScratchFile&) = delete;
    zcFuzzScratchFile& operator=(const zcFuzzScratchFile&) = delete;

    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
};
