// Downloaded pictures: what is decoded, what is refused, and whom each reaches.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OnlineFixture.h"
#include "engine/render/Image.h"

using onlinetest::OnlineTest;

namespace {

// Makes a real PNG by saving to a fresh temporary folder and reading the file back. The buffer has
// four bytes for each pixel, all 200, so 120 by 90 takes 43200 bytes. The save is checked with
// EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
std::string pngBytes(int width, int height) {
    engine::Image image;
    image.initWithPixels(width, height, std::vector<uint8_t>(size_t(width * height * 4), 200));
    const std::string path = engine::test::makeTempDir("online-png") + "/p.png";
    EXPECT_TRUE(image.saveToPNG(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Builds a response to pass straight to the client's handlers, with no request sent before it; the
// tag alone says whom it is for.
engine::HttpResponse answer(const std::string& tag, long status, std::string body) {
    engine::HttpResponse response;
    response.tag = tag;
    response.responseCode = status;
    response.succeeded = status >= 200 && status < 300;
    response.body = std::move(body);
    return response;
}

}  // namespace

class Pictures : public OnlineTest {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no picture is handled without a
        // GL context.
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        OnlineTest::SetUp();
    }
};

TEST_F(Pictures, OnlyAReadableImageOfStatus200AndAtMostOneMebibyteIsShown) {
    const std::string png = pngBytes(120, 90);
    struct Case {
        const char* name;
        long status;
        std::string body;
        bool shown;
    };
    // Status 203 has `succeeded` set and a good body, so only a check for exactly 200 refuses it.
    // The last body starts with the whole PNG and exceeds the limit by the PNG's own length.
    const Case cases[] = {
        {"a PNG", 200, png, true},
        {"status 203", 203, png, false},
        {"not an image", 200, "<html>no</html>", false},
        {"empty", 200, "", false},
        {"a cut PNG", 200, png.substr(0, png.size() / 2), false},
        {"over a mebibyte", 200, png + std::string(Communication::MAX_PICTURE_BYTES, '\0'), false},
    };
    for (const Case& c : cases) {
        // Assigned in place: the client keeps its pointer to the same object, while the pictures
        // of the case before are gone.
        menu = onlinetest::FakeMenu();
        // The tag is the menu's id, a slash and the record id; the record id "r1" is what
        // setPicture receives.
        client.onGetPictureResponse(answer(menu.menuId + "/r1", c.status, c.body));
        ASSERT_EQ(menu.pictures.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            EXPECT_EQ(menu.pictures[0].first, "r1");
            EXPECT_EQ(menu.pictures[0].second.width, 120.f);
            EXPECT_EQ(menu.pictures[0].second.height, 90.f);
        }
    }
}

TEST_F(Pictures, StatusPicturesReachOnlyTheLatestPanelOfTheirMenu) {
    const std::string png = pngBytes(8, 8);
    // The number ending a status picture's tag must match this request, so "/1" is accepted and
    // "/0" is dropped.
    client.getUserInfo();  // request 1
    client.onGetStatusPictureResponse(answer(menu.menuId + "/facebook/1", 200, png));
    client.onGetStatusPictureResponse(answer(menu.menuId + "/google/0", 200, png));  // an earlier panel's
    client.onGetStatusPictureResponse(answer("OTHERMENU/google/1", 200, png));       // another menu's
    client.onGetPictureResponse(answer("OTHERMENU/r1", 200, png));
    ASSERT_EQ(menu.statusPictures.size(), 1u);
    EXPECT_EQ(menu.statusPictures[0].first, "facebook");
    EXPECT_TRUE(menu.pictures.empty());
    client.removeMenuInstance();
    // This tag was accepted above; with the menu removed it adds nothing, and the count stays at
    // 1.
    client.onGetStatusPictureResponse(answer(menu.menuId + "/facebook/1", 200, png));
    EXPECT_EQ(menu.statusPictures.size(), 1u);
}
