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

struct ModSet;

// True when `installed` and `incoming` are two versions of one mod: their
// bases (split_mod_version) are the same, letter case aside (the path key's
// folding), while their versions differ (letters compared without case; a
// name without a version counts as one of its own). Two equal names, or two
// names without a version, are never versions of one mod.
bool is_other_version(const std::string& installed, const std::string& incoming);

// The folder mod of `set` that a mod named `incoming` updates: among the
// entries on disk whose names the order file can hold and that are plain
// folder names, the other version of it (is_other_version) highest in the
// load order, the one that wins today. Empty when there is none.
std::string mod_updated_by(const ModSet& set, const std::string& incoming);
