#pragma once
// A small observer: listeners subscribe a handler and get a token to
// unsubscribe with; Announce calls every handler subscribed at that moment, in
// the order they subscribed. Handlers may subscribe and unsubscribe (also
// themselves) while an announcement runs; they must not throw. One thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zv {

template <class Event>
class Announcer {
public:
    using Handler = std::function<void(const Event&)>;
    using Token = uint64_t;

    Token Subscribe(Handler fn) {
        Token t = S->Next++;
        S->Slots.push_back({t, std::make_shared<Handler>(std::move(fn))});
        return t;
    }
    // An unknown or spent token changes nothing.
    void Unsubscribe(Token t) { Remove(*S, t); }

    void Announce(const Event& e) const {
        if (S->Slots.empty()) return;
        // Handlers run from a copy: one that unsubscribes during the round is
        // still skipped, one that subscribes waits for the next announcement.
        std::vector<Slot> round = S->Slots;
        for (const Slot& s : round)
            if (Subscribed(s.Id)) (*s.Fn)(e);
    }

    bool HasListeners() const { return !S->Slots.empty(); }

private:
    struct Slot {
        Token Id;
        std::shared_ptr<Handler> Fn;
    };
    struct State {
        std::vector<Slot> Slots;
        Token Next = 1;
    };
    static void Remove(State& st, Token t) {
        for (auto it = st.Slots.begin(); it != st.Slots.end(); ++it)
            if (it->Id == t) {
                st.Slots.erase(it);
                return;
            }
    }
    bool Subscribed(Token t) const {
        for (const Slot& s : S->Slots)
            if (s.Id == t) return true;
        return false;
    }
    std::shared_ptr<State> S = std::make_shared<State>();

    friend class Subscription;
};

// A subscription that ends with the object (a window's member); harmless when
// the announcer ended first.
class Subscription {
public:
    Subscription() = default;
    template <class Event>
    Subscription(Announcer<Event>& a, typename Announcer<Event>::Handler fn) {
        auto t = a.Subscribe(std::move(fn));
        std::weak_ptr<typename Announcer<Event>::State> weak = a.S;
        Cancel = [weak, t] {
            if (auto st = weak.lock()) Announcer<Event>::Remove(*st, t);
        };
    }
    Subscription(Subscription&& o) noexcept : Cancel(std::exchange(o.Cancel, {})) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            Cancel = std::exchange(o.Cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset() {
        if (Cancel) std::exchange(Cancel, {})();
    }

private:
    std::function<void()> Cancel;
};

} // namespace zv
