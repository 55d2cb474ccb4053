#pragma once
// The catalogue of cosmetic items, "Shop/ShopContent.xml": player skins (a body texture with a colour
// layer), trail textures and particle textures, each list in file order. Read once per process; every
// item in it is available to the player. It holds no equipped state: the settings store does
// (GameConfiguration's equipped items), and reconcileEquipped keeps that store in step with the file.
//
// A file that cannot be read at all gives an empty catalogue; an item that lacks one of its elements, or
// names a texture outside the assets, is left out. Both are logged and listed by getProblems().

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ScopedOverride.h"

class GameConfiguration;

// Stored and compared as the integers 0, 1, 2.
enum class ProductCategory { PLAYER = 0, TRAIL = 1, PARTICLE = 2 };

class ShopContent {
public:
    // "item_id", "name", "description" and the texture keys of its category (textureKeys).
    using Item = std::map<std::string, std::string>;

    static constexpr const char* FILE_NAME = "Shop/ShopContent.xml";
    // Larger files are refused unread (the shipped one has a few kilobytes).
    static constexpr std::size_t MAX_FILE_BYTES = 1u << 20;
    // Items past this many in one category are left out.
    static constexpr std::size_t MAX_ITEMS_PER_CATEGORY = 500;

    // The process-wide catalogue; reads the file from the assets on the first call. While an
    // Override lives, its catalogue instead.
    static ShopContent* get();
    using Override = ScopedOverride<ShopContent>;

    // Reads catalogue text as if it were the file `fileName`.
    static std::unique_ptr<ShopContent> fromText(const std::string& text, const std::string& fileName);
    // Reads the file at a full path ("" reads nothing and says so).
    static std::unique_ptr<ShopContent> fromFile(const std::string& fullPath);

    // Copies of the lists.
    std::vector<Item> getPlayerProducts() const { return _products[0]; }
    std::vector<Item> getTrailProducts() const { return _products[1]; }
    std::vector<Item> getParticleProducts() const { return _products[2]; }
    const std::vector<Item>& getProducts(ProductCategory category) const;

    // The first item of the category with this id, or null.
    const Item* findItem(ProductCategory category, const std::string& itemId) const;

    // "player" and "color"; "trail"; "particle".
    static const std::vector<std::string>& textureKeys(ProductCategory category);

    // False when the file was missing, too large, malformed or had no <Shop> element.
    bool isLoaded() const { return _loaded; }
    // Whether the category's element was there (its list may still be empty).
    bool hasCategory(ProductCategory category) const { return _categoryRead[index(category)]; }
    // One line per thing that could not be read, naming the file.
    const std::vector<std::string>& getProblems() const { return _problems; }

    // Brings the equipped items of `configuration` in line with the catalogue: an equipped item whose id
    // the catalogue no longer lists is unequipped (the game then shows the default textures), and one
    // the catalogue lists with other values takes the catalogue's. Categories the file does not hold
    // are left alone, so a damaged file never costs the player a choice.
    void reconcileEquipped(GameConfiguration& configuration) const;

private:
    ShopContent() = default;
    void read(std::vector<char>& text);
    void problem(const std::string& what);
    static std::size_t index(ProductCategory category) { return static_cast<std::size_t>(category); }

    std::string _fileName;
    bool _loaded = false;
    std::array<bool, 3> _categoryRead{};
    std::array<std::vector<Item>, 3> _products;
    std::vector<std::string> _problems;
};
