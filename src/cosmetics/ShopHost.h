#pragma once
// What the cosmetics screens ask of the menu that shows them (the main menu implements it): open the
// items of a category, and show a cosmetic on the wandering menu figure. A preview stores nothing.

#include <string>

#include "cosmetics/ShopContent.h"

class ShopHost {
public:
    virtual void showShopScroll(ProductCategory category) = 0;
    // Texture paths as the catalogue names them.
    virtual void changePlayerTexture(const std::string& playerTexture, const std::string& colorTexture) = 0;
    virtual void changePlayerTrailTexture(const std::string& trailTexture) = 0;
    virtual void changePlayerParticleTexture(const std::string& particleTexture) = 0;

protected:
    ~ShopHost() = default;
};
