#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAllActions();
    compact();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    action->retain();
    target->retain();
    bool targetPaused = paused || _pausedTargets.count(target) > 0;
    _entries.push_back({action, target, targetPaused, false});
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : _entries) {
        if (e.action == action && !e.removed) {
            e.removed = true;
            break;
        }
    }
    if (!_updating) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& e : _entries) {
        if (e.target == target && !e.removed && e.action->getTag() == tag) {
            e.removed = true;
            break;
        }
    }
    if (!_updating) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (auto& e : _entries) {
        if (e.target == target) e.removed = true;
    }
    // Forget the pause as well (as the scheduler does on clean-up): every node that left a scene was
    // paused, and the list would otherwise keep one dangling pointer per destroyed node.
    _pausedTargets.erase(target);
    if (!_updating) compact();
}

void ActionManager::removeAllActions() {
    for (auto& e : _entries) e.removed = true;
    if (!_updating) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : _entries) {
        if (e.target == target && !e.removed && e.action->getTag() == tag) return e.action;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(),
                                             [&](const Entry& e) { return e.target == target && !e.removed; }));
}

void ActionManager::pauseTarget(Node* target) {
    for (auto& e : _entries) {
        if (e.target == target) e.paused = true;
    }
    _pausedTargets.insert(target);
}

void ActionManager::resumeTarget(Node* target) {
    for (auto& e : _entries) {
        if (e.target == target) e.paused = false;
    }
    _pausedTargets.erase(target);
}

void ActionManager::update(float dt) {
    _updating = true;
    // Actions added while stepping start stepping next frame.
    size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (_entries[i].removed || _entries[i].paused) continue;
        Action* action = _entries[i].action;
        action->step(dt);
        // The step may have removed this entry (or everything), e.g. through a call-back.
        if (!_entries[i].removed && action->isDone()) {
            _entries[i].removed = true;
        }
    }
    _updating = false;
    compact();
}

void ActionManager::compact() {
    if (_updating) return;
    // Releasing may run destructors that touch the manager again: take the removed entries out first.
    std::vector<Entry> removed;
    auto it = std::stable_partition(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.removed; });
    removed.assign(it, _entries.end());
    _entries.erase(it, _entries.end());
    for (auto& e : removed) {
        e.action->stop();
        e.action->release();
        e.target->release();
    }
}

}  // namespace engine
