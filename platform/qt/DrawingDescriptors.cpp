#include "platform/qt/DrawingDescriptors.h"
#include "platform/Env.h"
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <memory>

// libxcb-shm's calls as its header declares them (only these two are taken).
extern "C" {
struct xcb_connection_t;
struct xcb_generic_error_t;
struct xcb_shm_create_segment_reply_t;
struct xcb_shm_create_segment_cookie_t {
    unsigned int sequence;
};
xcb_shm_create_segment_cookie_t xcb_shm_create_segment(xcb_connection_t* c, uint32_t shmseg, uint32_t size,
                                                       uint8_t readOnly);
xcb_shm_create_segment_reply_t* xcb_shm_create_segment_reply(xcb_connection_t* c,
                                                             xcb_shm_create_segment_cookie_t cookie,
                                                             xcb_generic_error_t** e);
}

namespace {

std::atomic<bool> g_guarded{false};
// The last request on this thread was not sent; its answer is "none".
thread_local bool t_refused = false;

// libxcb-shm's own definition: it was loaded with Qt's xcb platform, in that
// library's scope, where the program's lookup does not reach.
void* Real(const char* name) {
    static void* const lib = ::dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? ::dlsym(lib, name) : nullptr;
}

} // namespace

extern "C" xcb_shm_create_segment_cookie_t xcb_shm_create_segment(xcb_connection_t* c, uint32_t shmseg,
                                                                  uint32_t size, uint8_t readOnly) {
    using Create = xcb_shm_create_segment_cookie_t (*)(xcb_connection_t*, uint32_t, uint32_t, uint8_t);
    static const auto real = reinterpret_cast<Create>(Real("xcb_shm_create_segment"));
    t_refused = !real || (g_guarded.load() && !zv::DescriptorsFree(zv::FreeForAWindow));
    // Sequence 0 is what libxcb gives a request it could not send.
    if (t_refused) return {0};
    return real(c, shmseg, size, readOnly);
}

extern "C" xcb_shm_create_segment_reply_t* xcb_shm_create_segment_reply(xcb_connection_t* c,
                                                                        xcb_shm_create_segment_cookie_t cookie,
                                                                        xcb_generic_error_t** e) {
    using Reply = xcb_shm_create_segment_reply_t* (*)(xcb_connection_t*, xcb_shm_create_segment_cookie_t,
                                                      xcb_generic_error_t**);
    static const auto real = reinterpret_cast<Reply>(Real("xcb_shm_create_segment_reply"));
    if (e) *e = nullptr;
    if ((t_refused && cookie.sequence == 0) || !real) {
        t_refused = false;
        return nullptr;
    }
    return real(c, cookie, e);
}

namespace zv {

void KeepDrawingWithoutFreeDescriptors() {
    g_guarded = true;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have one, so the pool starts as
    // many threads as it may ever run; the first starts the others, away
    // from the start-up of the windows.
    pool->start([pool] {
        const auto allStarted = std::make_shared<QSemaphore>();
        const int others = pool->maxThreadCount() - 1;
        for (int i = 0; i < others; ++i) pool->start([allStarted] { allStarted->acquire(); });
        allStarted->release(others);
    });
}

} // namespace zv
