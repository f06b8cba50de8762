/*
 * Returns the version string fixed at build time by ZD_VERSION_STRING.
 */
#include "quendle/base/version.h"

std::string zGetQuendleVersion()
{
    return ZD_VERSION_STRING;
}
