#pragma once
// Message digests of byte strings, as hexadecimal text.
#include <string>

/// Lower-case hex SHA-256 of `bytes` (64 digits); empty only when the digest cannot be made.
std::string zSHA256Hex(const std::string& bytes);
