// Entry point of the hosted editor tests: a temporary home folder. Each test starts its own X
// server before the framework first connects to one.

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const TemporaryHome home;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
