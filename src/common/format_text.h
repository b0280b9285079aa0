#pragma once
#include <string>

// printf-style formatting into a new string. Accepts the standard conversions
// (%s, %i, ...); returns the whole result, however long it is.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string format_text(const char* format, ...);
