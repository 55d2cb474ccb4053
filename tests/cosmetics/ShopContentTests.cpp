// The cosmetics catalogue: items per category in file order with exactly their keys, the reading rules
// for item elements, damaged files, and the equipped items kept in step with the catalogue.

#include "cosmetics/ShopContent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/GameConfiguration.h"
#include "engine/system/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using Item = ShopContent::Item;

// Builds one item element with id, name and description, and takes the texture elements
// ready-made. Nothing is escaped, so a caller must pass special characters encoded, as in "t &amp;
// u".
std::string product(const std::string& id, const std::string& textures, const std::string& name = "Name") {
    return "<Product><ItemID>" + id + "</ItemID><Name>" + name + "</Name><Description>About " + id + "</Description>" +
           textures + "</Product>";
}
// A skin needs two textures, the player and its colour; trails and particles have one. The paths
// follow from the id, so a test can predict them: "s1" gives Skins/s1.png and Colors/s1.png.
std::string skin(const std::string& id) {
    return product(id, "<Player>Skins/" + id + ".png</Player><Color>Colors/" + id + ".png</Color>");
}
std::string trail(const std::string& id) { return product(id, "<Trail>Trails/" + id + ".png</Trail>"); }
std::string particle(const std::string& id) { return product(id, "<Particle>Particles/" + id + ".png</Particle>"); }

// All three category elements are written even for empty arguments, so "" means a category without
// items. Tests for a missing category write their XML by hand.
std::string catalogue(const std::string& players, const std::string& trails, const std::string& particles) {
    return "<?xml version=\"1.0\"?><Shop><Players>" + players + "</Players><Trails>" + trails + "</Trails><Particles>" +
           particles + "</Particles></Shop>";
}

// As many closing tags as opening ones, so the XML is well-formed and its depth is the only thing
// to object to.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// Keeps the order of the items, so comparing the result also checks the order in which they were
// read.
std::vector<std::string> ids(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& item : items) out.push_back(item.at("item_id"));
    return out;
}

// The keys come in the order the item holds them. The lists they are compared with are
// alphabetical, not in the order of the XML elements.
std::vector<std::string> keys(const Item& item) {
    std::vector<std::string> out;
    for (const auto& [key, value] : item) out.push_back(key);
    return out;
}

TEST(ShopContent, ReadsEachCategoryInFileOrderWithExactlyItsKeys) {
    // The trails stand as t2 before t1, so sorting by id would show. The line break and spaces
    // between them must not count as an item.
    auto content =
        ShopContent::fromText(catalogue(skin("s1"), trail("t2") + "\n  " + trail("t1"), particle("p1")), "test.xml");
    ASSERT_TRUE(content->isLoaded());
    EXPECT_TRUE(content->getProblems().empty());

    const std::vector<Item> trails = content->getTrailProducts();
    EXPECT_EQ(ids(trails), (std::vector<std::string>{"t2", "t1"}));
    // The full key list is compared, so an extra key fails the test just as a missing one does.
    for (const Item& item : trails)
        EXPECT_EQ(keys(item), (std::vector<std::string>{"description", "item_id", "name", "trail"}));
    EXPECT_EQ(trails[0].at("trail"), "Trails/t2.png");
    EXPECT_EQ(trails[1].at("description"), "About t1");

    const std::vector<Item> skins = content->getPlayerProducts();
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(keys(skins[0]), (std::vector<std::string>{"color", "description", "item_id", "name", "player"}));
    EXPECT_EQ(skins[0].at("player"), "Skins/s1.png");
    EXPECT_EQ(skins[0].at("color"), "Colors/s1.png");

    const std::vector<Item> particles = content->getParticleProducts();
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(keys(particles[0]), (std::vector<std::string>{"description", "item_id", "name", "particle"}));
    // Compares addresses: findItem must point at the stored item itself and not at a copy. Index 1
    // is right because t1 is the second trail in the text.
    EXPECT_EQ(content->findItem(ProductCategory::TRAIL, "t1"), &content->getProducts(ProductCategory::TRAIL)[1]);
    // The search stays within its category: t1 exists, but as a trail, so among the players it
    // gives null.
    EXPECT_EQ(content->findItem(ProductCategory::PLAYER, "t1"), nullptr);
}

TEST(ShopContent, ItemsAreTheFirstProductAndEveryElementAfterIt) {
    // An element before the first <Product> is no item; one after it is, whatever its name. Text of an
    // empty element is "", unknown children are ignored, entities are decoded.
    auto content =
        ShopContent::fromText(catalogue("<Note>not an item</Note>" + skin("a") +
                                            "<Extra><ItemID>b</ItemID><Name></Name><Description/><Player>x.png</Player>"
                                            "<Color>y.png</Color><Price>3</Price></Extra>",
                                        product("t &amp; u", "<Trail>t.png</Trail>"), ""),
                              "test.xml");
    ASSERT_TRUE(content->isLoaded());
    const std::vector<Item> skins = content->getPlayerProducts();
    EXPECT_EQ(ids(skins), (std::vector<std::string>{"a", "b"}));
    // The name is written as an opening and closing tag, the description as a single closed tag.
    // Both must be present as "", since at() throws on a missing key.
    EXPECT_EQ(skins[1].at("name"), "");
    EXPECT_EQ(skins[1].at("description"), "");
    EXPECT_EQ(skins[1].count("price"), 0u);
    EXPECT_EQ(ids(content->getTrailProducts()), (std::vector<std::string>{"t & u"}));
    // An empty <Particles> is a category without items.
    EXPECT_TRUE(content->hasCategory(ProductCategory::PARTICLE));
    EXPECT_TRUE(content->getParticleProducts().empty());
}

// Each case gives a text, what can still be read from it and the reason that must be reported.
// loaded tells whether the file as a whole was accepted, not whether it had no faults.
TEST(ShopContent, DamagedFilesGiveWhatCanBeReadAndSayWhy) {
    struct Case {
        const char* name;
        std::string text;
        bool loaded;
        size_t skins, trails, particles;
        // Compared with the first problem only; further ones in the same file are not checked.
        const char* problem;  // part of the first problem line; "" for none
    };
    // Two skins, one trail and one particle. The text also serves as the base of the "too large"
    // case, where only added spaces push it over the limit.
    const std::string good = catalogue(skin("a") + skin("b"), trail("t"), particle("p"));
    // Broken XML, a wrong root, too much depth or too many bytes give loaded false and no items. A
    // missing category or a bad item leaves loaded true and costs only that category or item. Item
    // numbers in the messages start at 1 within their category: in "item without its texture",
    // skin "a" is item 1 and the faulty "b" is item 2, so one skin remains.
    const Case cases[] = {
        {"good", good, true, 2, 1, 1, ""},
        {"empty", "", false, 0, 0, 0, "missing, empty or unreadable"},
        {"not xml", "<Shop><Players>", false, 0, 0, 0, "XML error"},
        {"other root", "<Store><Players/></Store>", false, 0, 0, 0, "no <Shop> element"},
        {"no trails", "<Shop><Players>" + skin("a") + "</Players><Particles/></Shop>", true, 1, 0, 0,
         "no <Trails> element"},
        {"item without its texture", catalogue(skin("a") + product("b", "<Player>p.png</Player>"), trail("t"), ""),
         true, 1, 1, 0, "Players: item 2 has no <Color>"},
        {"item without id", catalogue("", "<Product><Name>n</Name></Product>" + trail("t"), ""), true, 0, 1, 0,
         "Trails: item 1 has no <ItemID>"},
        {"path out of the assets", catalogue(skin("a"), product("t", "<Trail>../../secret.png</Trail>"), ""), true, 1,
         0, 0, "outside the assets"},
        {"absolute path", catalogue("", "", product("p", "<Particle>/etc/p.png</Particle>")), true, 0, 0, 0,
         "outside the assets"},
        {"nested too deeply", "<Shop>" + nested(40) + "</Shop>", false, 0, 0, 0, "nested too deeply"},
        {"too large", good + std::string(ShopContent::MAX_FILE_BYTES, ' '), false, 0, 0, 0, "bytes, at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a message from an earlier case cannot satisfy the check at
        // the end of the loop.
        testsupport::LogCapture log;
        auto content = ShopContent::fromText(c.text, "damaged.xml");
        EXPECT_EQ(content->isLoaded(), c.loaded);
        EXPECT_EQ(content->getPlayerProducts().size(), c.skins);
        EXPECT_EQ(content->getTrailProducts().size(), c.trails);
        EXPECT_EQ(content->getParticleProducts().size(), c.particles);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(content->getProblems().empty());
        } else {
            // Fatal, because front() on an empty list is undefined.
            ASSERT_FALSE(content->getProblems().empty());
            EXPECT_NE(content->getProblems().front().find(c.problem), std::string::npos)
                << content->getProblems().front();
            // rfind with position 0 looks only at the start of the line, so this checks that each
            // first problem begins with the name passed to fromText.
            EXPECT_EQ(content->getProblems().front().rfind("damaged.xml: ", 0), 0u);
            // The same reason must reach the log as well as the list of problems.
            EXPECT_TRUE(log.contains(c.problem));
        }
    }
}

TEST(ShopContent, ItemsBeyondTheLimitAreLeftOut) {
    std::string many;
    // Three items more than allowed, numbered from t0, so both the count and the choice of items
    // kept can be checked.
    for (size_t i = 0; i < ShopContent::MAX_ITEMS_PER_CATEGORY + 3; ++i) many += trail("t" + std::to_string(i));
    testsupport::LogCapture log;
    auto content = ShopContent::fromText(catalogue("", many, ""), "many.xml");
    EXPECT_EQ(content->getTrailProducts().size(), ShopContent::MAX_ITEMS_PER_CATEGORY);
    // The first items are the ones that stay: with numbering from 0, the last one kept is the
    // limit minus 1.
    EXPECT_EQ(content->getTrailProducts().back().at("item_id"),
              "t" + std::to_string(ShopContent::MAX_ITEMS_PER_CATEGORY - 1));
    EXPECT_TRUE(log.contains("the rest are left out"));
}

TEST(ShopContent, MissingFileGivesAnEmptyCatalogue) {
    testsupport::LogCapture log;
    // The path leads into a temporary folder where this test puts no file.
    auto content = ShopContent::fromFile(engine::test::makeTempDir("shop-missing") + "/ShopContent.xml");
    EXPECT_FALSE(content->isLoaded());
    EXPECT_TRUE(content->getPlayerProducts().empty());
    EXPECT_TRUE(log.contains("missing, empty or unreadable"));
    // An empty path must be handled like a missing file and give a catalogue that is not loaded.
    EXPECT_FALSE(ShopContent::fromFile("")->isLoaded());
}

TEST(ShopContent, TheShippedCatalogueReadsWithoutProblems) {
    // Runs against the real asset folder, so an edit to the shipped catalogue that breaks a
    // reading rule fails here.
    auto content = ShopContent::fromFile(engine::test::assetsDir() + "/" + ShopContent::FILE_NAME);
    ASSERT_TRUE(content->isLoaded());
    EXPECT_TRUE(content->getProblems().empty());
    // A category without items is allowed by the reader and reports no problem, so the shipped
    // file is checked for content separately.
    EXPECT_FALSE(content->getPlayerProducts().empty());
    EXPECT_FALSE(content->getTrailProducts().empty());
    EXPECT_FALSE(content->getParticleProducts().empty());
}

// --- the equipped items against the catalogue ---------------------------------------------------

class EquippedItems : public ::testing::Test {
protected:
    // Gives each test its own store and a configuration read from the shipped file. The order
    // counts: the old UserDefault instance goes first, then the data folder is set, and only then
    // is the configuration built. The folder carries the name of the running test, which keeps
    // stored items of one test out of the next.
    void SetUp() override {
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir(std::string("shop-") + info->name()));
        std::ifstream in(engine::test::assetsDir() + "/" + GameConfiguration::FILE_NAME, std::ios::binary);
        // The extra brackets around the first iterator are needed; without them C++ reads the line
        // as the declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        configuration = GameConfiguration::fromText(text, "Configuration.xml");
        // After a fatal failure in SetUp, GoogleTest skips the test body, so the tests can use the
        // configuration without checking it.
        ASSERT_TRUE(configuration->isLoaded());
    }
    // Drops the instance tied to this test's folder, so code that runs later does not go on using
    // it.
    void TearDown() override { engine::UserDefault::destroyInstance(); }

    std::unique_ptr<GameConfiguration> configuration;
};

// An item with the five keys of a skin and freely chosen paths. It can stand for something
// equipped earlier that the catalogue now lists differently or not at all.
Item storedSkin(const std::string& id, const std::string& player, const std::string& color) {
    return {{"item_id", id}, {"name", id}, {"description", ""}, {"player", player}, {"color", color}};
}

TEST_F(EquippedItems, ItemsNoLongerListedFallBackToTheDefaults) {
    auto content = ShopContent::fromText(catalogue(skin("kept"), trail("t"), particle("p")), "test.xml");
    // The catalogue lists only the skin "kept" and the trail "t", so this skin and the trail "old"
    // have no match. The particle is taken from the catalogue itself and does have one.
    configuration->setPlayerItem(storedSkin("gone", "Skins/gone.png", "Colors/gone.png"));
    configuration->setPlayerTrailItem({{"item_id", "old"}, {"name", ""}, {"description", ""}, {"trail", "x.png"}});
    configuration->setPlayerParticleItem(content->getParticleProducts()[0]);

    testsupport::LogCapture log;
    content->reconcileEquipped(*configuration);
    // Both textures of the skin must fall back together; a default player with the colours of the
    // old skin would not match.
    EXPECT_EQ(configuration->getCurrentPlayerAndPlayerColorTexture().at("player"),
              configuration->getDefaultPlayerTexture());
    EXPECT_EQ(configuration->getCurrentPlayerAndPlayerColorTexture().at("color"),
              configuration->getDefaultPlayerColorTexture());
    EXPECT_EQ(configuration->getCurrentPlayerTrailTexture(), configuration->getDefaultPlayerTrailTexture());
    // An empty id is how the configuration shows that nothing is equipped.
    EXPECT_EQ(configuration->getPlayerItem().at("item_id"), "");
    // A listed item stays equipped.
    EXPECT_EQ(configuration->getCurrentPlayerParticleTexture(), "Particles/p.png");
    EXPECT_TRUE(log.contains("\"gone\" is no longer listed"));
    EXPECT_TRUE(log.contains("\"old\" is no longer listed"));
}

TEST_F(EquippedItems, ListedItemsTakeTheCataloguesValues) {
    auto content = ShopContent::fromText(catalogue(skin("s"), trail("t"), ""), "test.xml");
    // Same id as the listed skin but another player path, and also another name and description,
    // so matching by id can be told apart from comparing whole items.
    configuration->setPlayerItem(storedSkin("s", "Skins/moved-away.png", "Colors/s.png"));
    content->reconcileEquipped(*configuration);
    // The whole item is replaced: the name turns from "s" to "Name" and the description from "" to
    // "About s".
    EXPECT_EQ(configuration->getPlayerItem(), content->getPlayerProducts()[0]);
    EXPECT_EQ(configuration->getCurrentPlayerAndPlayerColorTexture().at("player"), "Skins/s.png");
}

TEST_F(EquippedItems, AFileThatCannotBeReadChangesNothing) {
    const Item equipped = storedSkin("s", "Skins/s.png", "Colors/s.png");
    const Item trailItem = {{"item_id", "t"}, {"name", ""}, {"description", ""}, {"trail", "t.png"}};
    // Loads with players and particles but has no trails element, so it is readable for one
    // equipped item and not for the other.
    const std::string noTrails = "<Shop><Players/><Particles/></Shop>";
    for (const std::string& text : {std::string("<Shop><Players>"), std::string(""), noTrails}) {
        SCOPED_TRACE(text);
        // Both items are set again in each pass, since the pass before may have taken one off.
        configuration->setPlayerTrailItem(trailItem);
        configuration->setPlayerItem(equipped);
        ShopContent::fromText(text, "test.xml")->reconcileEquipped(*configuration);
        // Holds for all three texts. A missing category must not be treated like an empty one, or
        // damage to the file would cost the player an equipped trail.
        EXPECT_EQ(configuration->getPlayerTrailItem(), trailItem);
        // With <Players> read (and empty), the skin is no longer listed.
        const bool playersRead = text == noTrails;
        // The first two texts give no catalogue at all and leave "s" equipped. The third has an
        // empty players element, which counts as read, so the skin is taken off and the id becomes
        // "".
        EXPECT_EQ(configuration->getPlayerItem().at("item_id"), playersRead ? "" : "s");
    }
}

// The empty id matches no listed item. The step must leave it alone and not equip something from
// the catalogue, although each category has an item to offer.
TEST_F(EquippedItems, NothingEquippedStaysNothing) {
    auto content = ShopContent::fromText(catalogue(skin("s"), trail("t"), particle("p")), "test.xml");
    content->reconcileEquipped(*configuration);
    EXPECT_EQ(configuration->getPlayerItem().at("item_id"), "");
    EXPECT_EQ(configuration->getCurrentPlayerTrailTexture(), configuration->getDefaultPlayerTrailTexture());
}

}  // namespace
