// The playback server's channel: bytes arriving on the socket, framed and
// decoded as either side receives them.
#include "platform/ServerChannel.h"
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    ::fcntl(sv[0], F_SETFL, O_NONBLOCK);   // what does not fit is dropped, never waited for
    size_t done = 0;
    while (done < size) {
        ssize_t w = ::write(sv[0], data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(sv[0]);
    ServerChannel ch(sv[1]);
    for (int i = 0; i < 10000 && ch.IsOpen(); ++i) {
        Frame f;
        ChanStatus s = ch.Receive(f, 0);
        if (s == ChanStatus::Closed || s == ChanStatus::Timeout) break;
    }
    // The frame decoder on its own, as the bytes after a length field.
    Frame f;
    DecodeFrameBody(data, size, f);
    return 0;
}
