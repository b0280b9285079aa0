/*
 * Formats printf-style arguments in two passes: it measures the length first, then writes into a
 * string of exactly that length.
 */
#include "common/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string format_text(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    // Measuring uses up a va_list, so the first call gets a copy and the second call gets the
    // original.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string result;
    if (length > 0) {
        // vsnprintf writes the terminating zero too; std::string keeps room for it.
        result.resize(static_cast<size_t>(length));
        std::vsnprintf(&result[0], result.size() + 1, format, arguments);
    }
    va_end(arguments);
    return result;
}
