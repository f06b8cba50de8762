/*
 * Counts and prints check results through two variables shared by the whole program: the number of
 * failures and the innermost live catcher, to which a failing check is diverted.
 */
#include "tests/gui/common/check.h"

#include <cstdio>
#include <cstdlib>

namespace zdgui
{
namespace
{
int g_nFailures = 0;
CCatchFailures* g_pCatch = nullptr;
}

CCatchFailures::CCatchFailures() : m_pOuter(g_pCatch)
{
    g_pCatch = this;
}

// Makes the enclosing catcher current again, so nested catchers must be destroyed in reverse order
// of creation.
CCatchFailures::~CCatchFailures()
{
    g_pCatch = m_pOuter;
}

bool Check(bool ok, const std::string& step)
{
    if (!ok && g_pCatch) {
        g_pCatch->m_aFailed.push_back(step);
        return false;
    }
    std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", step.c_str());
    if (!ok)
        ++g_nFailures;
    return ok;
}

int Failures()
{
    return g_nFailures;
}

int ReportFailures()
{
    std::fprintf(stderr, "%d failure(s)\n", g_nFailures);
    return g_nFailures == 0 ? 0 : 1;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}
} // namespace zdgui
