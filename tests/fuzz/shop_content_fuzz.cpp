// The cosmetics catalogue reader on arbitrary bytes, then every query the shop screens make. Whatever
// it accepts has the keys of its category in every item and no texture path that leaves the assets.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cosmetics/ShopContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto content = ShopContent::fromText(text, "ShopContent.xml");
    for (ProductCategory category : {ProductCategory::PLAYER, ProductCategory::TRAIL, ProductCategory::PARTICLE}) {
        const auto& items = content->getProducts(category);
        if (items.size() > ShopContent::MAX_ITEMS_PER_CATEGORY) std::abort();
        if (!content->hasCategory(category) && !items.empty()) std::abort();
        for (const auto& item : items) {
            if (item.size() != 3 + ShopContent::textureKeys(category).size()) std::abort();
            for (const std::string& key : ShopContent::textureKeys(category)) {
                const std::string& path = item.at(key);
                if (!path.empty() && path.front() == '/') std::abort();
                if (path == ".." || path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos) std::abort();
            }
            if (content->findItem(category, item.at("item_id")) == nullptr) std::abort();
        }
    }
    return 0;
}
