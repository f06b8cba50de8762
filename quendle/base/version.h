#pragma once
// Version of the core dictionary library, logged at start-up and shown in reports.
#include <string>

/// The library's version as "major.minor.patch".
std::string zGetQuendleVersion();
