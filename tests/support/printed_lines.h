#pragma once
// What every printed line must be: one line that sets nothing in a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A value that would forge an install line of its own, set the terminal's
// title and clear the screen if it reached the output raw.
inline std::string forging_name()
{
    return "x\n[ INFO ] Installed Fake into P (1 file, 1 byte)\x1b]0;owned\x07\x1b[2J\r\t";
}

// Fails the test for each line that holds a control character.
inline void expect_one_line_each(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                ADD_FAILURE() << "a control character in the line: " << line;
                break;
            }
}

// Fails the test when standard output's text `written` holds a line that a
// forging name made, or any control character but the lines' ends.
inline void expect_no_forged_output(const std::string& written)
{
    EXPECT_EQ(written.find("\n[ INFO ] Installed Fake"), std::string::npos) << written;
    EXPECT_EQ(written.rfind("[ INFO ] Installed Fake", 0), std::string::npos) << written;
    for (const char c : written)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) {
            ADD_FAILURE() << "a control character in the output: " << written;
            break;
        }
}
