// The one rule for the names Windows accepts: game and pack names, the
// parts of an install's entry paths and the names Play lays in.
#include <gtest/gtest.h>

#include <string>

#include "modset/windows_names.h"

namespace {

// name labels the generated test, text is what is checked, and plain is the expected answer of
// is_plain_folder_name.
struct NameCase {
    const char* name;
    std::string text;
    bool plain;
};

// One test per row, named by the row's name.
class PlainFolderName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFolderName, IsAcceptedOnlyWhenItStaysInsideItsFolder)
{
    // Streaming the text into the failure message shows which input broke.
    EXPECT_EQ(is_plain_folder_name(GetParam().text), GetParam().plain) << GetParam().text;
}

// Device names are refused whatever their case, with an extension, and with a space before it
// ("aux .ini"). Look-alikes stay accepted: COM0, COM10 and Console. A dot or space at the end is
// refused, while a dot at the start or inside is accepted. Non-ASCII UTF-8 text is accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainFolderName,
    ::testing::Values(
        NameCase{"Empty", "", false},
        NameCase{"Dot", ".", false},
        NameCase{"DotDot", "..", false},
        NameCase{"ForwardSlash", "a/b", false},
        NameCase{"Backslash", "a\\b", false},
        NameCase{"LessThan", "a<b", false},
        NameCase{"GreaterThan", "a>b", false},
        NameCase{"Colon", "C:", false},
        NameCase{"Bar", "a|b", false},
        NameCase{"Question", "a?", false},
        NameCase{"Star", "*", false},
        NameCase{"Quote", "a\"b", false},
        NameCase{"Tab", "a\tb", false},
        NameCase{"Newline", "a\nb", false},
        NameCase{"UnitSeparator", "a\x1f", false},
        NameCase{"DeviceCon", "CON", false},
        NameCase{"DeviceLowerCase", "con", false},
        NameCase{"DeviceWithExtension", "con.txt", false},
        NameCase{"DeviceNul", "NUL", false},
        NameCase{"DeviceCom1", "COM1", false},
        NameCase{"DeviceLpt9", "LPT9", false},
        NameCase{"DeviceConin", "CONIN$", false},
        NameCase{"DeviceConoutLowerCase", "conout$", false},
        NameCase{"DeviceSpaceBeforeExtension", "aux .ini", false},
        NameCase{"NotDeviceCom0", "COM0", true},
        NameCase{"NotDeviceCom10", "COM10", true},
        NameCase{"NotDeviceConsole", "Console", true},
        NameCase{"TrailingDot", "a.", false},
        NameCase{"TrailingSpace", "a ", false},
        NameCase{"Global", "_global", true},
        NameCase{"Ordinary", "Skyrim Special Edition", true},
        NameCase{"InnerDots", "v1.2.pack", true},
        NameCase{"LeadingDot", ".hidden", true},
        NameCase{"Utf8", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", true},
        NameCase{"Accented", "caf\xc3\xa9", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// name is the text checked; held is true when windows_name_problem must return an empty string,
// which means no problem.
struct HeldCase {
    const char* name;
    bool held;
};

class WindowsNames : public ::testing::TestWithParam<HeldCase> {};

TEST_P(WindowsNames, AreRefusedWhereWindowsCannotHoldThem)
{
    // An empty problem string counts as the name being held.
    EXPECT_EQ(windows_name_problem(GetParam().name).empty(), GetParam().held) << GetParam().name;
}

// These rows repeat part of the plain-name table through windows_name_problem, adding "lpt"
// without a digit and "Data" as accepted names.
INSTANTIATE_TEST_SUITE_P(
    ReservedAndOdd, WindowsNames,
    ::testing::Values(HeldCase{"CON", false}, HeldCase{"nul.txt", false}, HeldCase{"Com1", false},
                      HeldCase{"lpt9.dds", false}, HeldCase{"aux .ini", false}, HeldCase{"conout$", false},
                      HeldCase{"a.", false}, HeldCase{"a ", false}, HeldCase{"a:b", false}, HeldCase{"a?", false},
                      HeldCase{"..", false}, HeldCase{"", false}, HeldCase{"CONSOLE", true},
                      HeldCase{"com10", true}, HeldCase{"lpt", true}, HeldCase{".hidden", true},
                      HeldCase{"Data", true}, HeldCase{"a b.esp", true}));

}  // namespace
