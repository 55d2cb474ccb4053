#pragma once
// A new empty folder for the running test, one per call, in the build tree's scratch space.

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace testsupport {

inline std::string freshFolder() {
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return engine::test::makeTempDir(std::string(test->test_suite_name()) + "." + test->name() + "." +
                                     std::to_string(++count));
}

}  // namespace testsupport
