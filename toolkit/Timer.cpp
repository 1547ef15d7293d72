/*
 * Holds the pending one-shot callbacks in a single list, each entry owning its QTimer. A timer
 * that fires finds its entry by the timer's address, removes it and runs the function; killing
 * stops the timer and drops the entry. The list has no lock, so calls belong on one thread.
 */
#include "toolkit/Timer.h"

#include <QTimer>

#include <list>
#include <memory>

namespace {

struct Entry {
    const void* owner;
    int id;
    std::function<void()> fn;
    std::unique_ptr<QTimer> timer;
};

std::list<Entry>& Entries() {
    static std::list<Entry> entries;
    return entries;
}

template <class Pred> void KillIf(Pred pred) {
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();) {
        if (pred(*it)) {
            it->timer->stop();
            // A QTimer may be deleted from its own timeout; deleteLater keeps that safe.
            it->timer.release()->deleteLater();
            // The unique_ptr is already released, so erasing the entry does not delete the timer
            // at once; erase also gives the next entry to look at.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void SetTimeCallback(int ms, std::function<void()> fn, const void* owner, int id) {
    auto& entries = Entries();
    entries.push_back({owner, id, std::move(fn), std::make_unique<QTimer>()});
    auto it = std::prev(entries.end());
    QTimer* timer = it->timer.get();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        // Take the entry out before running it, so that the callback may set or kill timers
        // (including its own owner's) freely.
        auto& list = Entries();
        for (auto e = list.begin(); e != list.end(); ++e) {
            if (e->timer.get() != timer) continue;
            // Moved to a local because erasing the entry destroys its fn before the call.
            std::function<void()> run = std::move(e->fn);
            e->timer.release()->deleteLater();
            list.erase(e);
            if (run) run();
            // The walk must stop here: e is erased, and the callback may have changed the list.
            return;
        }
    });
    timer->start(ms < 0 ? 0 : ms);
}

void KillTimeCallback(const void* owner, int id) {
    KillIf([&](const Entry& e) { return e.owner == owner && e.id == id; });
}

void KillTimeCallbacks(const void* owner) {
    KillIf([&](const Entry& e) { return e.owner == owner; });
}

void KillSetTimeCallback(int ms, std::function<void()> fn, const void* owner, int id) {
    // Killing comes first; in the other order the new callback would be cancelled too.
    KillTimeCallback(owner, id);
    SetTimeCallback(ms, std::move(fn), owner, id);
}

// False inside a running callback for its own key, unless another with that key is pending, since
// its entry is removed before it runs.
bool ExistsTimeCallback(const void* owner, int id) {
    for (const Entry& e : Entries())
        if (e.owner == owner && e.id == id) return true;
    return false;
}

void KillAllTimeCallbacks() {
    KillIf([](const Entry&) { return true; });
}
