// The test binary's entry point: no test touches the real home folder.

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const TemporaryHome home;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
