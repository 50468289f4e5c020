#pragma once
#include <cstdint>

namespace zv {

// Device frames [D0, D0 + N) play the source from U0 on at R source frames per
// device frame. A device thread keeps the ones the device has not yet played.
struct DeviceSegment {
    int64_t D0;
    int64_t N;
    double U0;
    double R;
};

} // namespace zv
