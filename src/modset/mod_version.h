#pragma once
#include <string>

// A mod's name as its base and the version at its end: a separator ('-',
// '_' or ' '), an optional 'v' or 'V', digits and dots (starting and ending
// with a digit), an optional letter. "RedMenu-1.3" is RedMenu and 1.3,
// "Tree_1.2.3" Tree and 1.2.3, "Sky v2" Sky and 2, "Fix-2.0b" Fix and 2.0b.
// A name without such an end, or that would leave no base, has no version.
struct ModVersion {
    std::string base;     // the whole name when there is no version
    std::string version;  // without the separator and the 'v'; empty: none
};

ModVersion split_mod_version(const std::string& name);
