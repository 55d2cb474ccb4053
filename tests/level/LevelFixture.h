#pragma once
// Shared pieces of the level tests: a physics world, the headless GL context (the finish loads its
// picture), and small SVG documents.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/system/MessageBox.h"
#include "support/TestSupport.h"

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::clearShownMessageBoxes();
    }
    // Nodes made by a test are autoreleased; free them before the world goes.
    void TearDown() override { engine::AutoreleasePool::current().clear(); }

    b2World world{b2Vec2(0.f, 0.f)};
};

// An SVG document of the given height around `body`.
inline std::string svgDocument(const std::string& body, const std::string& height = "100") {
    return "<?xml version=\"1.0\"?>\n<svg width=\"200\" height=\"" + height + "\">\n<defs/>\n" + body + "\n</svg>\n";
}

// A group holding one path.
inline std::string pathGroup(const std::string& data, const std::string& entityType = "") {
    std::string entity = entityType.empty() ? "" : "<entity type=\"" + entityType + "\"/>";
    return "<g>" + entity + "<path d=\"" + data + "\"/></g>";
}

inline std::string gameElement(const std::string& attributes) { return "<g><game " + attributes + "/></g>"; }

inline const char* kFullGame =
    "x=\"10\" y=\"20\" startRotation=\"90\" levelFinishZoom=\"0.5\" levelFinishX=\"300\" levelFinishY=\"400\" "
    "timeForThreeStars=\"12.5\" timeForTwoStars=\"20\"";

// Number of bodies in `world` whose user data says `kind`.
int countBodiesOfKind(b2World& world, int kind);
