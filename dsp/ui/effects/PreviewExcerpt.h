#pragma once
// The excerpt a parameter window's short preview is made from: at most the
// first three seconds of the confirmed selection, in the channels it covers,
// taken once while the window is open. The window works its effect out on
// it and hands the result to the play dispatcher as a PreviewWave.
#include "platform/qt/EntryForm.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <exception>
#include <string>

namespace zv {

class PreviewExcerpt {
public:
    // The selection is confirmed as a range under the operation name (the
    // selection window may ask); false when it was not, or nothing could be
    // collected: nothing is taken then, and Taken stays false.
    bool Take(const std::string& OperationName);
    void Release();

    bool Taken = false;
    BlockCarrBuffClass Left, Right;   // the channels not chosen stay empty
    int32_t Channel = 0;              // 0 both, 1 left (or only), 2 right
    int32_t Channels = 1;             // the file's
    int32_t Bits = 16;
    int32_t Rate = 0;
    int32_t From = 0, To = 0;         // the file samples taken

    bool UsesLeft() const { return Channel == 0 || Channel == 1; }
    bool UsesRight() const { return Channel == 0 || Channel == 2; }
    // The part of the bar one channel's routine call takes: half of it with two.
    float ChannelShare() const { return Channel == 0 ? 0.5f : 1.0f; }
    // What the dispatcher plays: l and r worked out from Left and Right.
    PreviewWave Wave(const BlockCarrBuffClass& l, const BlockCarrBuffClass& r) const;
};

// The longest excerpt, in seconds.
inline constexpr int32_t PreviewSeconds = 3;
// The bar's colour while a preview is worked out (teal).
inline constexpr int32_t PreviewProgressColor = 8421376;

// One step of a preview (taking, working out): a fault ends it quietly, the
// pointer and the bar put back by their guards, and it reports false.
template <class F>
bool PreviewStep(F&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace zv
