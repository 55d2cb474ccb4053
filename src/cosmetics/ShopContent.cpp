/*
 * Reads the catalogue XML into one list of string records per category and brings the stored
 * equipped items in line with it. fromFile and fromText both end in read, which checks size and
 * nesting, parses, and copies each complete item out of the parse buffer. Failures throw nothing
 * from the catalogue's own checks: they go through problem, and the caller still receives an
 * object, possibly an empty one. The formats table, the product lists and the category flags share
 * one index, the integer value of ProductCategory.
 */
#include "cosmetics/ShopContent.h"

#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <system_error>

#include "app/GameConfiguration.h"
#include "app/TextFile.h"
#include "engine/base/Log.h"
#include "engine/base/XmlNesting.h"
#include "engine/system/FileUtils.h"

namespace {

using XmlNode = rapidxml::xml_node<char>;

// rapidxml recurses once per nesting level; the catalogue is four levels deep.
constexpr int kMaxNesting = 32;

// Describes how one category is written: its list element and the child elements that each item
// must have.
struct CategoryFormat {
    const char* element;
    // Child element -> record key, in reading order (the three common ones first).
    std::vector<std::pair<const char*, const char*>> fields;
};

// The order must follow the values of ProductCategory, because read uses the position here as the
// index into _products and _categoryRead.
const std::array<CategoryFormat, 3>& formats() {
    static const std::array<CategoryFormat, 3> table = {{
        {"Players",
         {{"ItemID", "item_id"},
          {"Name", "name"},
          {"Description", "description"},
          {"Player", "player"},
          {"Color", "color"}}},
        {"Trails", {{"ItemID", "item_id"}, {"Name", "name"}, {"Description", "description"}, {"Trail", "trail"}}},
        {"Particles",
         {{"ItemID", "item_id"}, {"Name", "name"}, {"Description", "description"}, {"Particle", "particle"}}},
    }};
    return table;
}

// A texture path of the catalogue must name a file inside the assets: relative, without "..".
bool staysInAssets(const std::string& path) {
    // A leading separator of either kind makes the path absolute.
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return false;
    std::size_t start = 0;
    // Checks the path piece by piece, and only a piece that is exactly ".." fails: "a/../b" is
    // refused, "a..b/c" passes. The <= lets the empty piece after a trailing separator, or an
    // empty path, run through once and end the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Every key outside these three is checked as a path, so a new field that holds plain text has to
// be added here.
bool isTextureKey(const std::string& key) { return key != "item_id" && key != "name" && key != "description"; }

}  // namespace

ShopContent* ShopContent::get() {
    // Asked on every call, so an override takes effect even after the file has been read.
    if (ShopContent* installed = Override::installed()) return installed;
    // Created on first use and kept for the life of the process.
    static ShopContent* instance = fromFile(engine::FileUtils::getInstance()->fullPathForFilename(FILE_NAME)).release();
    return instance;
}

// Always returns an object; isLoaded and getProblems tell whether the text could be used. The
// constructor is private, which rules out std::make_unique here.
std::unique_ptr<ShopContent> ShopContent::fromText(const std::string& text, const std::string& fileName) {
    std::unique_ptr<ShopContent> content(new ShopContent());
    content->_fileName = fileName;
    if (text.size() > MAX_FILE_BYTES) {
        content->problem("it has " + std::to_string(text.size()) + " bytes, at most " + std::to_string(MAX_FILE_BYTES) +
                         " are allowed");
        return content;
    }
    // The parser writes into its input and needs a terminating zero, so it gets a copy and the
    // caller's string stays as it was.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    content->read(buffer);
    return content;
}

std::unique_ptr<ShopContent> ShopContent::fromFile(const std::string& fullPath) {
    std::unique_ptr<ShopContent> content(new ShopContent());
    // Set before anything can fail, because problem puts the name in front of each message.
    content->_fileName = fullPath.empty() ? FILE_NAME : fullPath;
    if (fullPath.empty()) {
        content->problem("not found in the assets");
        return content;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(fullPath, error);
    // The size is checked before loading, so an oversized file never gets into memory. If the size
    // cannot be found out, loading is still tried and read reports an empty result.
    if (!error && size > MAX_FILE_BYTES) {
        content->problem("it has " + std::to_string(size) + " bytes, at most " + std::to_string(MAX_FILE_BYTES) +
                         " are allowed");
        return content;
    }
    std::vector<char> text = loadFile(fullPath);
    content->read(text);
    return content;
}

void ShopContent::problem(const std::string& what) {
    _problems.push_back(_fileName + ": " + what);
    // The message is passed as an argument and not as the format, since it can contain percent
    // signs from the catalogue.
    engine::log("Cosmetics catalogue: %s", _problems.back().c_str());
}

// `text` must end with a zero byte and is changed by the parse. The nodes point into it, so
// whatever is kept has to be copied before this returns.
void ShopContent::read(std::vector<char>& text) {
    // A size of 1 means that there is nothing but the terminator.
    if (text.size() <= 1) {
        problem("missing, empty or unreadable");
        return;
    }
    // Has to run before the parse, whose recursion is what the limit bounds.
    if (!engine::xmlNestingWithinLimit(std::string_view(text.data(), text.size()), kMaxNesting)) {
        problem("elements nested too deeply");
        return;
    }
    rapidxml::xml_document<char> document;
    try {
        // Without data nodes the walk over siblings below meets no text between the items, and an
        // element's text is read from its own value.
        document.parse<rapidxml::parse_no_data_nodes>(text.data());
    } catch (const rapidxml::parse_error& error) {
        // The error position points into the same buffer, so the difference is the byte offset.
        problem(std::string("XML error: ") + error.what() + " at byte " +
                std::to_string(error.where<char>() - text.data()));
        return;
    }
    XmlNode* shop = document.first_node("Shop");
    if (!shop) {
        problem("no <Shop> element");
        return;
    }
    // Set before the lists are read: a file with a <Shop> element counts as loaded even if
    // categories are absent, and hasCategory tells which ones were there.
    _loaded = true;
    for (std::size_t c = 0; c < formats().size(); ++c) {
        const CategoryFormat& format = formats()[c];
        XmlNode* list = shop->first_node(format.element);
        if (!list) {
            problem(std::string("no <") + format.element + "> element; that category stays empty");
            continue;
        }
        _categoryRead[c] = true;
        int position = 0;
        // The items are the first <Product> and every element after it, whatever its name.
        for (XmlNode* element = list->first_node("Product"); element; element = element->next_sibling()) {
            ++position;
            // Counts the items accepted so far, so those left out do not use up the limit. The
            // break ends only this category.
            if (_products[c].size() >= MAX_ITEMS_PER_CATEGORY) {
                problem(std::string(format.element) + ": more than " + std::to_string(MAX_ITEMS_PER_CATEGORY) +
                        " items; the rest are left out");
                break;
            }
            Item item;
            std::string missing;
            for (const auto& [child, key] : format.fields) {
                XmlNode* node = element->first_node(child);
                if (!node) {
                    // Reading stops at the first absent element, so only that one is named. An
                    // element that is present but empty counts as present and gives "".
                    missing = child;
                    break;
                }
                item[key] = std::string(node->value(), node->value_size());
            }
            // Positions start at 1 and include the items left out, so the number matches the place
            // in the file.
            const std::string where = std::string(format.element) + ": item " + std::to_string(position);
            if (!missing.empty()) {
                problem(where + " has no <" + missing + ">; it is left out");
                continue;
            }
            bool inside = true;
            for (const auto& [key, value] : item) {
                if (isTextureKey(key) && !staysInAssets(value)) {
                    // Every complete item has "item_id", so the [] lookup inserts nothing into the
                    // map being walked.
                    problem(where + " (\"" + item["item_id"] + "\") names \"" + value +
                            "\", which is outside the assets; it is left out");
                    inside = false;
                    break;
                }
            }
            if (inside) _products[c].push_back(std::move(item));
        }
    }
}

const std::vector<ShopContent::Item>& ShopContent::getProducts(ProductCategory category) const {
    return _products[index(category)];
}

// If an id occurs twice, the earlier item wins. The pointer leads into the catalogue's own list
// and is valid only as long as the catalogue.
const ShopContent::Item* ShopContent::findItem(ProductCategory category, const std::string& itemId) const {
    for (const Item& item : _products[index(category)]) {
        auto id = item.find("item_id");
        if (id != item.end() && id->second == itemId) return &item;
    }
    return nullptr;
}

const std::vector<std::string>& ShopContent::textureKeys(ProductCategory category) {
    static const std::array<std::vector<std::string>, 3> keys = {{{"player", "color"}, {"trail"}, {"particle"}}};
    return keys[index(category)];
}

void ShopContent::reconcileEquipped(GameConfiguration& configuration) const {
    // A catalogue that was not read says nothing about which items exist, so the settings stay as
    // they are.
    if (!_loaded) return;
    // Pairs each category with the getter and setter of its equipped item, so one loop handles all
    // three.
    struct Equipped {
        ProductCategory category;
        GameConfiguration::Item (GameConfiguration::*get)() const;
        void (GameConfiguration::*set)(const GameConfiguration::Item&);
    };
    const Equipped kinds[] = {
        {ProductCategory::PLAYER, &GameConfiguration::getPlayerItem, &GameConfiguration::setPlayerItem},
        {ProductCategory::TRAIL, &GameConfiguration::getPlayerTrailItem, &GameConfiguration::setPlayerTrailItem},
        {ProductCategory::PARTICLE, &GameConfiguration::getPlayerParticleItem,
         &GameConfiguration::setPlayerParticleItem},
    };
    for (const Equipped& kind : kinds) {
        if (!hasCategory(kind.category)) continue;
        const GameConfiguration::Item stored = (configuration.*kind.get)();
        const auto id = stored.find("item_id");
        if (id == stored.end() || id->second.empty()) continue;  // nothing equipped: the defaults
        if (const Item* listed = findItem(kind.category, id->second)) {
            // Writes only when something differs, for instance a changed name or texture path
            // under the same id.
            if (*listed != stored) (configuration.*kind.set)(*listed);
            continue;
        }
        engine::log("Cosmetics catalogue: the equipped item \"%s\" is no longer listed; the default is used",
                    id->second.c_str());
        GameConfiguration::Item none;
        // The keys stay and only their values are blanked. On the next run the empty "item_id" is
        // taken as nothing equipped, so the item is not reported again.
        for (const auto& [key, value] : stored) none[key] = "";
        (configuration.*kind.set)(none);
    }
}
