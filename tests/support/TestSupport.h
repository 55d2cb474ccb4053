#pragma once
// Helpers shared by the test programs.

#include <string>

namespace engine::test {

// One hidden offscreen GL view for the whole test program, set on the director, design size 1280 × 720.
// Safe to call from every test; the first call creates it. Fails the calling test when no context exists.
bool ensureHeadlessGL();

// The shipped assets folder (set as the search path by ensureHeadlessGL and assetsSearchPath()).
std::string assetsDir();
void useShippedAssets();

// A new empty folder under the build tree for this test; removed by nothing (the build tree is scratch).
std::string makeTempDir(const std::string& name);

}  // namespace engine::test
