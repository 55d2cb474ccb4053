#pragma once
// For a test: while a ScopedOverride<T> lives, the process-wide instance of T is the one it holds (T's
// shared accessor asks installed() first); the one before comes back when it goes. Overrides nest;
// each must end before the one made before it.

#include <memory>
#include <utility>

template <typename T>
class ScopedOverride {
public:
    explicit ScopedOverride(std::unique_ptr<T> instance) : _instance(std::move(instance)), _previous(installed()) {
        installed() = _instance.get();
    }
    ~ScopedOverride() { installed() = _previous; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

    T* get() const { return _instance.get(); }

    // The instance of the innermost living override, or null.
    static T*& installed() {
        static T* instance = nullptr;
        return instance;
    }

private:
    std::unique_ptr<T> _instance;
    T* _previous;
};
