/*
 * Supplies the program's fixed identity strings. Build date and time are those of compiling this
 * source file, so rebuilding only other files leaves them unchanged.
 */
#include "editor/shell/programinfo.h"

const char* zGetProgramName()
{
    return zIsReader() ? "zdReader" : "Zedra";
}

const char* zGetVendorName()
{
    return "Brenlow";
}

const char* zGetProgramVersion()
{
    return "1.0.0.0";
}

int zGetProgramMajorVersion()
{
    return 1;
}

const char* zGetBuildDate()
{
    return __DATE__;
}

const char* zGetBuildTime()
{
    return __TIME__;
}
