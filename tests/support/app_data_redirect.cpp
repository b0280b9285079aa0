/*
 * Points the current user's AppData shell-folder setting at a test folder and puts the earlier
 * value back. redirect_app_data saves the value in the file-level saved_value only before its
 * first overwrite, so repeated redirects still keep the value from before the first one.
 * restore_app_data writes that value back, or deletes it when there was none, then clears the
 * saved state so the next redirect saves afresh. The registry functions are declared by hand with
 * an opaque key type. On other systems both functions are empty.
 */
#include "support/app_data_redirect.h"

#ifdef _WIN32

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// The few registry calls of advapi32 this needs, declared here so that the
// tests stay free of platform headers (the same way fake_loader does).
extern "C" {
// An opaque struct pointer stands in for the platform's key handle type; handles are only passed
// through, never dereferenced.
typedef struct TallowickHkey* TallowickHKEY;
__declspec(dllimport) long __stdcall RegOpenKeyExA(TallowickHKEY, const char*, unsigned long,
                                                   unsigned long, TallowickHKEY*);
__declspec(dllimport) long __stdcall RegQueryValueExA(TallowickHKEY, const char*, unsigned long*,
                                                      unsigned long*, unsigned char*,
                                                      unsigned long*);
__declspec(dllimport) long __stdcall RegSetValueExA(TallowickHKEY, const char*, unsigned long,
                                                    unsigned long, const unsigned char*,
                                                    unsigned long);
__declspec(dllimport) long __stdcall RegDeleteValueA(TallowickHKEY, const char*);
__declspec(dllimport) long __stdcall RegCloseKey(TallowickHKEY);
}

namespace {

// Casting through int before intptr_t sign-extends the value to pointer width on 64-bit builds.
const TallowickHKEY current_user = reinterpret_cast<TallowickHKEY>(static_cast<intptr_t>(
    static_cast<int>(0x80000001)));
constexpr unsigned long key_query_value = 0x0001;
constexpr unsigned long key_set_value = 0x0002;
constexpr unsigned long reg_expand_sz = 2;
const char* const shell_folders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The existed field tells a missing value apart from an empty one: restore deletes the first and
// rewrites the second, with the type and bytes exactly as read.
struct SavedValue {
    bool saved = false;
    bool existed = false;
    unsigned long type = 0;
    std::vector<unsigned char> bytes;
};
SavedValue saved_value;

TallowickHKEY open_shell_folders()
{
    TallowickHKEY key = nullptr;
    if (RegOpenKeyExA(current_user, shell_folders, 0, key_query_value | key_set_value, &key) != 0)
        throw std::runtime_error("cannot open the user's shell-folder settings");
    return key;
}

}  // namespace

void redirect_app_data(const std::string& folder)
{
    TallowickHKEY key = open_shell_folders();
    if (!saved_value.saved) {
        unsigned long type = 0;
        unsigned long size = 0;
        // This first query passes no buffer and only learns the type and size. existed is true
        // only when it returns 0; on failure size stays 0, so bytes stays empty.
        saved_value.existed = RegQueryValueExA(key, "AppData", nullptr, &type, nullptr, &size) == 0;
        saved_value.bytes.assign(size, 0);
        if (saved_value.existed)
            RegQueryValueExA(key, "AppData", nullptr, &saved_value.type, saved_value.bytes.data(),
                             &size);
        saved_value.saved = true;
    }
    // The value is written with the expand-string type. Its length counts the closing null, so a
    // 10-character folder is written as 11 bytes.
    RegSetValueExA(key, "AppData", 0, reg_expand_sz,
                   reinterpret_cast<const unsigned char*>(folder.c_str()),
                   static_cast<unsigned long>(folder.size() + 1));
    RegCloseKey(key);
}

void restore_app_data()
{
    // With nothing saved, no redirect has happened since the last restore, so the registry is left
    // untouched.
    if (!saved_value.saved)
        return;
    TallowickHKEY key = open_shell_folders();
    if (saved_value.existed)
        RegSetValueExA(key, "AppData", 0, saved_value.type, saved_value.bytes.data(),
                       static_cast<unsigned long>(saved_value.bytes.size()));
    else
        RegDeleteValueA(key, "AppData");
    RegCloseKey(key);
    // Resetting makes a later redirect read the value again instead of reusing these bytes.
    saved_value = SavedValue();
}

#else

void redirect_app_data(const std::string&) {}
void restore_app_data() {}

#endif
