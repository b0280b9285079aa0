// A tiny Steam game for the Windows loader's Wine tests. Like a game built
// with the Steam API, it ends at once with status 3 (as if it had asked Steam
// to start it again) unless SteamAppId is set. Otherwise it writes
// record.txt in its working folder: its command line as the system gives
// it, each of its arguments as the C runtime splits that line, SteamAppId,
// SteamGameId and settings.ini of its own folder (a file a pack provides),
// all in UTF-8; then it ends with status 9.
#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <string>

namespace {

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr,
                        nullptr);
    return result;
}

std::wstring variable(const wchar_t* name)
{
    wchar_t value[256] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 256);
    return length > 0 && length < 256 ? std::wstring(value, length) : std::wstring();
}

std::string own_file(const std::wstring& name)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path = path.substr(0, path.find_last_of(L'\\') + 1) + name;
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return "-";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

int main()
{
    if (variable(L"SteamAppId").empty())
        return 3;
    const std::wstring line = GetCommandLineW();
    std::string record = "line=" + utf8(line) + "\n";
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
    for (int i = 1; i < count; ++i)
        record += "arg=" + utf8(arguments[i]) + "\n";
    LocalFree(arguments);
    record += "SteamAppId=" + utf8(variable(L"SteamAppId")) + "\n";
    record += "SteamGameId=" + utf8(variable(L"SteamGameId")) + "\n";
    record += "settings.ini=" + own_file(L"settings.ini") + "\n";
    std::ofstream("record.txt", std::ios::binary) << record;
    return 9;
}
