#pragma once
// What distinguishes the editor build from the reader build of the same sources, and the
// program's fixed identity: names, version and build time.

/// "Zedra" in the editor, "zdReader" in the reader.
const char* zGetProgramName();
/// "Brenlow".
const char* zGetVendorName();
/// The version as four dotted numbers.
const char* zGetProgramVersion();
/// The first of those numbers.
int zGetProgramMajorVersion();
/// Date and time of the build, as the compiler gives them.
const char* zGetBuildDate();
const char* zGetBuildTime();

/// True in the reader build.
constexpr bool zIsReader()
{
#ifdef ZD_READER
    return true;
#else
    return false;
#endif
}
