#include "editor/shell/programinfo.h"

const char* zGetProgramName()
{
    return zIsReader() ? "zdReader" : "Zedra";
}
