#pragma once
#include <string>
#include <vector>

// Joins `items`, option/value pairs, into one command line the way the loader
// reads it on Windows: items separated by single spaces, each option as it is,
// each value (every second item) between two double quotes, unaltered and
// unescaped. {"--exe", "C:\\x.exe"} gives: --exe "C:\x.exe".
std::string join_option_pairs(const std::vector<std::string>& items);
