/*
 * Grants a request by taking one token from its key's bucket, which refills with the time since
 * its last use. The key's hash picks a shard, so only keys of one shard share a lock.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <functional>

namespace server {

bool RateLimiter::allow(const std::string& key, int64_t nowMs) {
    if (_rate <= 0.0) return true;
    Shard& shard = _shards[std::hash<std::string>()(key) % SHARDS];
    std::lock_guard<std::mutex> lock(shard.mutex);
    // With rate 2 and burst 10, any bucket is full after 10 / 2 * 1000 = 5000 ms. If none can go,
    // a new key is refused.
    if (shard.buckets.size() >= MAX_KEYS && !shard.buckets.count(key)) {
        // Forget the buckets that have filled up again: they would allow the burst anyway.
        const double refillMs = _burst / _rate * 1000.0;
        std::erase_if(shard.buckets,
                      [&](const auto& entry) { return static_cast<double>(nowMs - entry.second.updated) >= refillMs; });
        if (shard.buckets.size() >= MAX_KEYS) return false;
    }
    auto [found, fresh] = shard.buckets.try_emplace(key, Bucket{_burst, nowMs});
    Bucket& bucket = found->second;
    if (!fresh) {
        const double elapsed = static_cast<double>(std::max<int64_t>(0, nowMs - bucket.updated)) / 1000.0;
        bucket.tokens = std::min(_burst, bucket.tokens + elapsed * _rate);
        bucket.updated = nowMs;
    }
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace server
