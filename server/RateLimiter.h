#pragma once
// Token buckets by key (a client address, a token's hash): each key may make `rate` requests a
// second on average and `burst` at once. Kept in memory, per server instance.
//
// Thread safety: any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    static constexpr size_t MAX_KEYS = 100000;  // per shard; idle keys are forgotten first

    // A rate of 0 lets everything through.
    RateLimiter(double rate, double burst) : _rate(rate), _burst(burst < 1.0 ? 1.0 : burst) {}

    // Takes one request from the key's bucket; false when it is empty. `nowMs`: a steady clock.
    bool allow(const std::string& key, int64_t nowMs);

private:
    struct Bucket {
        double tokens = 0.0;
        int64_t updated = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    static constexpr size_t SHARDS = 16;

    double _rate, _burst;
    Shard _shards[SHARDS];
};

}  // namespace server
