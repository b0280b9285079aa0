/*
 * Alternates as it goes: items at even positions are options written bare, items at odd positions
 * are values wrapped in quotes.
 */
#include "common/command_line.h"

std::string join_option_pairs(const std::vector<std::string>& items)
{
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            line += ' ';
        const bool value = i % 2 == 1;
        if (value)
            line += '"';
        line += items[i];
        if (value)
            line += '"';
    }
    return line;
}
