#pragma once
// An array numbered from 1, as the program numbers its lists (block lists,
// records, bookmarks, ...): elements 1..Count(), with no count kept beside it
// that could disagree with the elements. The storage keeps slot 0 unused, so a
// list can be handed as it is to calls that take a vector with element 0 unused.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zv {

template <class T>
class OneBased {
public:
    OneBased() : v_(1) {}
    explicit OneBased(int32_t count) : v_(static_cast<size_t>(count < 0 ? 0 : count) + 1) {}
    // Takes a list whose element 0 is unused (an empty one is taken as no elements).
    static OneBased FromSlotZero(std::vector<T> list) {
        OneBased a;
        if (!list.empty()) a.v_ = std::move(list);
        return a;
    }

    // A moved-from array holds no slot at all; it counts and reads as empty.
    int32_t Count() const { return v_.empty() ? 0 : static_cast<int32_t>(v_.size()) - 1; }
    bool Empty() const { return v_.size() <= 1; }
    T& operator[](int32_t i) { return v_[static_cast<size_t>(i)]; }               // 1..Count()
    const T& operator[](int32_t i) const { return v_[static_cast<size_t>(i)]; }
    void Add(T x) {
        if (v_.empty()) v_.resize(1);
        v_.push_back(std::move(x));
    }
    // Removes the last element and hands it back (Count() must be at least 1).
    T TakeLast() {
        T x = std::move(v_.back());
        v_.pop_back();
        return x;
    }
    void Resize(int32_t count) { v_.resize(static_cast<size_t>(count < 0 ? 0 : count) + 1); }
    void Clear() { v_.assign(1, T{}); }

    T* begin() { return v_.empty() ? nullptr : v_.data() + 1; }
    T* end() { return v_.empty() ? nullptr : v_.data() + v_.size(); }
    const T* begin() const { return v_.empty() ? nullptr : v_.data() + 1; }
    const T* end() const { return v_.empty() ? nullptr : v_.data() + v_.size(); }

    // The elements with slot 0 in front, for the calls that take such a list.
    const std::vector<T>& WithSlotZero() const { return v_; }
    // Hands the elements over (slot 0 in front) and is left empty.
    std::vector<T> Take() { return std::exchange(v_, std::vector<T>(1)); }

private:
    std::vector<T> v_;
};

} // namespace zv
