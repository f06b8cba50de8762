#pragma once
// Base64 text of binary data (RFC 4648, standard alphabet, "=" padding, no line breaks), as the
// "data:" addresses of pictures embedded in pages use it. Thread-safe, never throws.
#include <cstddef>
#include <string>

std::string zBase64Encode(const void* data, size_t size);
