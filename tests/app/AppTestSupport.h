#pragma once
// Helpers of the application-frame tests: log capture, fixture paths and a fresh shared store.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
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

// Collects the engine's log lines while alive.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](const std::string& line) { _lines.push_back(line); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : _lines) n += l == line ? 1 : 0;
        return n;
    }
    bool contains(const std::string& part) const {
        for (const std::string& l : _lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::vector<std::string> _lines;
};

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
