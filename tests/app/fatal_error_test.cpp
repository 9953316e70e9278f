/*
 * Death test of fatal_value_error: in a child process a printing reporter is installed, and the
 * message must reach standard error and the exit status be 255, the low byte of -1.
 */
#include "app/fatal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tavrin::test {
namespace {

using FatalValueErrorDeathTest = ::testing::Test;

TEST_F(FatalValueErrorDeathTest, FatalErrorUsesTheInstalledReporterThenExits) {
    EXPECT_EXIT(
        {
            set_fatal_error_reporter(
                [](const std::string& message) { std::fprintf(stderr, "reported: %s\n", message.c_str()); });
            fatal_value_error("storage for 64 bytes");
        },
        ::testing::ExitedWithCode(255), "reported: storage for 64 bytes");
}

}  // namespace
}  // namespace tavrin::test
