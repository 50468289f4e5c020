#pragma once
// A flag that is set for a stretch of work and must be cleared after it (busy
// flags, undo switched off): set for the life of the object, and put back to
// what it was however the scope ends. ScopedValue does the same for any value
// a shared window or setting holds only for one caller.
namespace zv {

template <class T>
class ScopedValue {
public:
    ScopedValue(T& value, T now) : Value(value), Before(value) { Value = now; }
    ~ScopedValue() { Value = Before; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& Value;
    T Before;
};

class ScopedFlag : public ScopedValue<bool> {
public:
    explicit ScopedFlag(bool& flag, bool value = true) : ScopedValue<bool>(flag, value) {}
};

} // namespace zv
