#include "platform/qt/DrawingDescriptors.h"
#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace zv {

void KeepDrawingWithoutFreeDescriptors() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have one, so the pool starts as
    // many threads as it may ever run.
    const auto allStarted = std::make_shared<QSemaphore>();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) pool->start([allStarted] { allStarted->acquire(); });
    allStarted->release(threads);
}

} // namespace zv
