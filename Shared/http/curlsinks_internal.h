#pragma once
// libcurl write callbacks shared by the client and the background jobs.
#include <cstddef>

/// Appends a received body chunk to the std::string behind data.
size_t zCurlAppendBody(char* ptr, size_t size, size_t n, void* data);
/// Appends one received header line to the std::vector<std::string> behind data.
size_t zCurlAppendHeader(char* ptr, size_t size, size_t n, void* data);
