/*
 * Checks that format_text fills "%s" and "%i" in order.
 */
#include <gtest/gtest.h>

#include "common/format_text.h"

TEST(FormatText, PlaceholderBuilds) { EXPECT_EQ(format_text("%s-%i", "a", 1), "a-1"); }
