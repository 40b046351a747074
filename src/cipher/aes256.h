// AES-256 as FIPS-197 defines it, on 32-bit words with table lookups, and CBC
// chaining with an all-zero initialisation vector and no padding.
#ifndef KIV_CIPHER_AES256_H
#define KIV_CIPHER_AES256_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::cipher {

constexpr std::size_t kBlockBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Nb (Nr + 1) with Nb = 4, Nr = 14.
constexpr std::size_t kRoundKeyWords = 60;

using Aes256Key = std::array<std::uint8_t, kKeyBytes>;

// The round keys of the FIPS-197 key expansion. The first one made in the
// process builds the shared lookup tables; threads that arrive meanwhile wait.
class Aes256Encryptor {
 public:
  explicit Aes256Encryptor(const Aes256Key& key);

  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // `source` and `destination` may be the same buffer.
  void EncryptCbc(const std::uint8_t* source, std::uint8_t* destination, std::size_t blocks) const;

 private:
  std::uint32_t round_keys_[kRoundKeyWords];
};

// The round keys of the equivalent inverse cipher: InvMixColumns applied to
// round keys 1 to 13, then the order of all 15 reversed.
class Aes256Decryptor {
 public:
  explicit Aes256Decryptor(const Aes256Key& key);

  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // `source` and `destination` may be the same buffer.
  void DecryptCbc(const std::uint8_t* source, std::uint8_t* destination, std::size_t blocks) const;

 private:
  std::uint32_t round_keys_[kRoundKeyWords];
};

}  // namespace kiv::cipher

#endif
