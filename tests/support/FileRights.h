#pragma once
// Root may read and write every file. A test of what a user's own file permissions allow runs
// its scenario in a child of the test program that has given up that override, so that it gives
// the same answers under root as under any other user.

#include "support/TestSupport.h"

#include <cstdlib>
#include <linux/capability.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Drops the capabilities that pass over file permissions from every set of this process (a
// process without them keeps its rights as they are).
inline bool DropFileOverride() {
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Data[2]{};
    if (syscall(SYS_capget, &Header, Data) != 0) return false;
    for (const int Cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned Bit = 1u << (Cap % 32);
        Data[Cap / 32].effective &= ~Bit;
        Data[Cap / 32].permitted &= ~Bit;
        Data[Cap / 32].inheritable &= ~Bit;
    }
    return syscall(SYS_capset, &Header, Data) == 0;
}

// In the test program: runs the running test again in a child without the override and checks
// that it passed; false. In that child: true, and the test goes on with its scenario.
//   if (!InChildWithoutFileOverride()) return;
inline bool InChildWithoutFileOverride() {
    if (std::getenv("TEST_WITHOUT_FILE_OVERRIDE")) {
        EXPECT_TRUE(DropFileOverride());
        return true;
    }
    const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    const TChildRun Child = RunThisProgramAgain("TEST_WITHOUT_FILE_OVERRIDE",
                                                std::string(Info->test_suite_name()) + "." + Info->name());
    EXPECT_TRUE(Child.Succeeded) << Child.Output;
    // A filter that finds nothing passes too.
    EXPECT_NE(Child.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Child.Output;
    return false;
}
