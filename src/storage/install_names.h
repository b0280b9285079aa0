#pragma once
// The hidden names an install gives what it leaves in a set's folder while
// it runs (storage/install_folders.h says what each holds): ".installing-ID"
// and ".replaced-ID" folders and the ".update-ID" marker file, ID being the
// install's 16 lower-case hexadecimal digits. No mod has such a name: the
// mod windows and the plan of Play never list one.
#include <cstddef>
#include <string>

extern const char* const placing_prefix;  // ".installing-"
extern const char* const replaced_prefix;  // ".replaced-"
extern const char* const update_prefix;    // ".update-"
constexpr size_t install_id_length = 16;

// Whether `entry` is `prefix` followed by an install's ID, which goes into
// `id`.
bool split_install_name(const std::string& entry, const std::string& prefix, std::string& id);

// Whether `name` is one of the three names above, of any install.
bool is_install_leftover_name(const std::string& name);
