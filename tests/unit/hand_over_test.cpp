// One program per data directory: the id every start of a data directory
// derives alike, and the message a later start hands its files in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <gio/gio.h>
#endif

#include "common/hand_over.h"

namespace {

struct FolderCase {
    // Used as the test name.
    const char* fault;
    std::string folder;
};

class InstanceIdTest : public ::testing::TestWithParam<FolderCase> {};

// Valid as a D-Bus name whatever the folder holds, and no Windows object
// name's separator in it.
TEST_P(InstanceIdTest, IsAValidName)
{
    const std::string id = instance_id_for(GetParam().folder);
    // rfind with start 0 only matches at the beginning, so this checks that the id starts with the
    // fixed prefix.
    EXPECT_EQ(id.rfind("org.quornhal.Tallowick.d", 0), 0u) << id;
    // The prefix is 24 characters, followed by the 16 hex digits of the data directory key. The id
    // therefore has the same length for every folder, even the 4002-character one.
    EXPECT_EQ(id.size(), 24u + 16u) << id;
    EXPECT_EQ(id.find('\\'), std::string::npos) << id;
#ifndef _WIN32
    // GLib's own check for application ids, built only where gio is included.
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
#endif
}

// The empty string, the root folder and a very long folder all have to give a valid id as well.
INSTANTIATE_TEST_SUITE_P(
    Folders, InstanceIdTest,
    ::testing::Values(FolderCase{"Plain", "/home/ann/.local/share/Quornhal/tallowick/"},
                      FolderCase{"SpacesAndDots", "/home/ann/My Data.d/x y/"},
                      FolderCase{"BeyondAscii", "/home/\xd0\x90\xd0\xbd\xd1\x8f/\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf/"},
                      FolderCase{"Backslashes", "C:\\Users\\Ann\\AppData\\Roaming\\Quornhal\\tallowick\\"},
                      FolderCase{"VeryLong", "/" + std::string(4000, 'a') + "/"},
                      FolderCase{"Root", "/"},
                      FolderCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.fault); });

struct FolderPair {
    const char* fault;
    std::string first;
    std::string second;
    bool same;
};

class DataDirectoryKeyTest : public ::testing::TestWithParam<FolderPair> {};

TEST_P(DataDirectoryKeyTest, TellsFoldersApart)
{
    const FolderPair& pair = GetParam();
    // Two folders must give the same id exactly when the case's same flag is set.
    EXPECT_EQ(instance_id_for(pair.first) == instance_id_for(pair.second), pair.same)
        << pair.first << " / " << pair.second;
}

// One or more trailing separators, '/' or '\\', are dropped before hashing. Letter case still
// counts, and "/" must not be reduced to the empty string.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DataDirectoryKeyTest,
    ::testing::Values(FolderPair{"SeparatorAtTheEnd", "/d/tallowick/", "/d/tallowick", true},
                      FolderPair{"TwoSeparatorsAtTheEnd", "/d/tallowick//", "/d/tallowick", true},
                      FolderPair{"WindowsSeparatorAtTheEnd", "C:\\d\\tallowick\\", "C:\\d\\tallowick", true},
                      FolderPair{"OtherUser", "/home/ann/.local/share/", "/home/bob/.local/share/", false},
                      FolderPair{"ParentAndChild", "/d/tallowick/", "/d/tallowick/x/", false},
                      FolderPair{"LetterCase", "/d/Tallowick/", "/d/tallowick/", false},
                      FolderPair{"RootAndEmpty", "/", "", false}),
    [](const auto& info) { return std::string(info.param.fault); });

// The key is FNV-1a's published 64-bit hash, so every build and both systems
// find each other: its known values.
TEST(DataDirectoryKey, IsTheSameInEveryBuild)
{
    // The empty string mixes in no byte, so its key is the hash's starting value, written as 16
    // lowercase hex digits.
    EXPECT_EQ(data_directory_key(""), "cbf29ce484222325");
    EXPECT_EQ(data_directory_key("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(data_directory_key("foobar"), "85944171f73967e8");
}

struct FilesCase {
    const char* fault;
    std::vector<std::string> files;
};

class HandOverMessageTest : public ::testing::TestWithParam<FilesCase> {};

TEST_P(HandOverMessageTest, ReadsBackWhatWasSent)
{
    // The list starts non-empty, which shows the reader replaces its contents instead of
    // appending.
    std::vector<std::string> read{"left over"};
    ASSERT_TRUE(read_hand_over_message(hand_over_message(GetParam().files), read));
    EXPECT_EQ(read, GetParam().files);
}

// A name holding a line break, or equal to the header text, still round-trips. This shows names
// are ended by zero bytes and the header is only recognised at the start. An empty list must also
// survive the round trip.
INSTANTIATE_TEST_SUITE_P(
    Lists, HandOverMessageTest,
    ::testing::Values(FilesCase{"NoFilesRaisesTheWindow", {}},
                      FilesCase{"OneArchive", {"/home/ann/Downloads/RedMenu-1.3.zip"}},
                      FilesCase{"Several", {"C:\\Users\\Ann\\Downloads\\a.7z", "C:\\b c.zip", "/d/e.rar"}},
                      FilesCase{"BeyondAscii", {"/home/\xd0\x90\xd0\xbd\xd1\x8f/\xe3\x83\x87.zip"}},
                      FilesCase{"LineBreakInAName", {"/tmp/odd\nname.zip", "/tmp/next.zip"}},
                      FilesCase{"LikeTheHeader", {"tallowick-open 1"}}),
    [](const auto& info) { return std::string(info.param.fault); });

struct MessageCase {
    const char* fault;
    std::string message;
};

class DamagedHandOverTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DamagedHandOverTest, IsRefused)
{
    // A refusal must also leave the list empty, so no earlier entries or half-read names reach the
    // caller.
    std::vector<std::string> read{"left over"};
    EXPECT_FALSE(read_hand_over_message(GetParam().message, read));
    EXPECT_TRUE(read.empty());
}

// The length argument keeps the header's terminating zero, which a plain string literal would
// drop: 16 characters plus the zero make 17 bytes.
const std::string header("tallowick-open 1\0", 17);

// Each message's explicit length keeps its inner zeros. A header with a longer version number, an
// empty name, a final name without its zero and one name of hand_over_message_limit bytes are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Messages, DamagedHandOverTest,
    ::testing::Values(MessageCase{"Empty", ""},
                      MessageCase{"HeaderWithoutItsZero", "tallowick-open 1"},
                      MessageCase{"OtherVersion", std::string("tallowick-open 2\0/a.zip\0", 24)},
                      MessageCase{"HeaderRunsOn", std::string("tallowick-open 12\0/a.zip\0", 25)},
                      MessageCase{"OtherProgram", std::string("something else\0/a.zip\0", 22)},
                      MessageCase{"EmptyName", header + std::string("/a.zip\0\0", 8)},
                      MessageCase{"LastNameCutShort", header + std::string("/a.zip\0/b.z", 11)},
                      MessageCase{"BeyondTheLimit", header + std::string(hand_over_message_limit, 'a') + '\0'}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
