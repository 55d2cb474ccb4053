#pragma once
// Helpers of the application-frame tests: fixture paths and a fresh shared store.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/system/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace apptest {

inline std::string fixturesDir() { return std::string(INKSTRIDE_SOURCE_DIR) + "/tests/app/fixtures"; }

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using testsupport::LogCapture;

// The engine's shared key-value store on an empty folder of its own, as on a fresh install.
class FreshStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _dataDir = engine::test::makeTempDir(std::string("app-") + info->test_suite_name() + "-" + info->name());
        engine::UserDefault::setDataDirectory(_dataDir);
    }
    void TearDown() override { engine::UserDefault::destroyInstance(); }

    // What a later launch would read from the disk.
    std::string storeFile() const { return _dataDir + "/" + engine::UserDefault::FILE_NAME; }

    std::string _dataDir;
};

}  // namespace apptest
