// 32-bit words in little-endian byte order, as MD5 and AES read and write
// them, whatever the host's own order.
#ifndef KIV_COMMON_BYTE_ORDER_H
#define KIV_COMMON_BYTE_ORDER_H

#include <cstdint>

namespace kiv {

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void StoreLittleEndian32(std::uint8_t* p, std::uint32_t x) {
  p[0] = static_cast<std::uint8_t>(x);
  p[1] = static_cast<std::uint8_t>(x >> 8);
  p[2] = static_cast<std::uint8_t>(x >> 16);
  p[3] = static_cast<std::uint8_t>(x >> 24);
}

}  // namespace kiv

#endif
