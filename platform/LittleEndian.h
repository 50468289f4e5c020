#pragma once
// Little-endian numbers in byte buffers: the one reader and writer for file
// headers and samples, codec data, the bookmark file and the server channel.
// Bytes are assembled one by one, so the result does not depend on the
// machine's byte order or on alignment.
#include <cstdint>

namespace zv {

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t GetLe16(const char* p) { return GetLe16(reinterpret_cast<const uint8_t*>(p)); }
inline uint32_t GetLe32(const char* p) { return GetLe32(reinterpret_cast<const uint8_t*>(p)); }

// A signed 16-bit sample as it lies in a file.
inline int16_t GetSampleLe16(const uint8_t* p) { return static_cast<int16_t>(GetLe16(p)); }

inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends to a byte string or byte vector.
template <class Bytes>
void AppendLe16(Bytes& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<typename Bytes::value_type>((v >> (8 * i)) & 0xff));
}
template <class Bytes>
void AppendLe32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<typename Bytes::value_type>((v >> (8 * i)) & 0xff));
}

} // namespace zv
