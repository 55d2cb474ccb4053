// The particle file reader on arbitrary bytes, and a short simulation of whatever it accepted.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/particles/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::ParticleConfig config;
    std::string error;
    if (!engine::parseParticleConfig(text, config, error)) return 0;
    // The reader bounds the count; a smaller bound keeps each run quick.
    config.totalParticles = std::min(config.totalParticles, 300);
    if (auto* system = engine::ParticleSystem::createWithConfig(config)) {
        for (int frame = 0; frame < 20; ++frame) {
            system->update(frame == 10 ? 0.5f : 1.f / 30.f);
            if (system->getParticleCount() > config.totalParticles) __builtin_trap();
        }
        system->stopSystem();
        system->update(1.f / 30.f);
    }
    engine::AutoreleasePool::current().clear();
    return 0;
}
