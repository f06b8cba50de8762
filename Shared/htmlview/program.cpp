/*
 * Holds one process-wide value without locking, so set it before other threads read.
 */
#include "Shared/htmlview/program.h"

namespace
{
zeHtmlProgram g_eHtmlProgram = zHTMLPROGRAM_EDITOR;
} // namespace

void zSetHtmlProgram(zeHtmlProgram program)
{
    g_eHtmlProgram = program;
}

zeHtmlProgram zGetHtmlProgram()
{
    return g_eHtmlProgram;
}
