// Drawing with no descriptor free.
#include "platform/qt/DrawingDescriptors.h"
#include "tests/support/TestSupport.h"
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Qt converts and fills large pictures on its pool's threads; a thread it
// had to start with no descriptor free would end the program. Started
// beforehand, the pool's threads do the work.
TEST(DrawingDescriptors, LargePicturesAreStillConvertedWithNoDescriptorFree) {
    zv::KeepDrawingWithoutFreeDescriptors();
    QImage picture(2048, 1024, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    // The lowest free descriptor is the next one opened: none is free once
    // the limit is that number.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(next);
    zvtest::SoftLimit none(RLIMIT_NOFILE, static_cast<uint64_t>(next));
    ASSERT_TRUE(none.Set());
    const QImage converted = picture.convertToFormat(QImage::Format_RGB16);
    none.End();
    EXPECT_EQ(converted.pixelColor(2047, 1023), QColor(8, 203, 24));
}

} // namespace
