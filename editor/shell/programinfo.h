#pragma once
// What distinguishes the editor build from the reader build of the same sources.

/// "Zedra" in the editor, "zdReader" in the reader.
const char* zGetProgramName();

/// True in the reader build.
constexpr bool zIsReader()
{
#ifdef ZD_READER
    return true;
#else
    return false;
#endif
}
