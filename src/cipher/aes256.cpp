/*
 * AES-256 using round tables with one lookup per row, built once from field arithmetic. The
 * encryptor expands the key into round-key words and runs thirteen table rounds, then a final
 * round without MixColumns. The decryptor uses the equivalent inverse cipher: it runs
 * InvMixColumns over the middle round keys and reverses their order, so decryption has the same
 * shape as encryption. Each constructor calls BuiltTables before any block can be processed. The
 * CBC helpers chain whole 16-byte blocks.
 */
#include "cipher/aes256.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "common/byte_order.h"

namespace kiv::cipher {

namespace {

// Words hold four state or key bytes in little-endian order: byte k of a word
// is row k of its column, and the tables are laid out to match.
struct Tables {
  // The AES S-box and its inverse, computed in BuildTables.
  std::uint8_t sbox[256];
  std::uint8_t inv_sbox[256];
  // Successive powers of 2 in the field, for the key schedule.
  std::uint32_t rcon[10];
  // Column of (2, 1, 1, 3) times S[x], in the four byte rotations.
  std::uint32_t encrypt[4][256];
  // Column of (14, 9, 13, 11) times InvS[x], in the four byte rotations.
  std::uint32_t decrypt[4][256];
  // S[x] and InvS[x] alone, in each of the four byte positions.
  std::uint32_t encrypt_last[4][256];
  std::uint32_t decrypt_last[4][256];
};

// Built once per process on first use, read-only afterwards. std::call_once
// makes a caller that arrives during the build wait for it.
Tables g_tables;
std::once_flag g_tables_built;

// Shifting a 32-bit value by 32 is undefined, so a zero rotation returns x unchanged.
inline std::uint32_t RotateLeft(std::uint32_t x, int bits) { return bits == 0 ? x : (x << bits) | (x >> (32 - bits)); }

inline std::uint32_t MakeWord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return static_cast<std::uint32_t>(b0) | static_cast<std::uint32_t>(b1) << 8 | static_cast<std::uint32_t>(b2) << 16 |
         static_cast<std::uint32_t>(b3) << 24;
}

// GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
std::uint8_t Times2(std::uint8_t x) { return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0x00)); }

// Shift-and-add: each set bit of b adds a times that bit's power of two.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  for (; b != 0; b >>= 1, a = Times2(a)) {
    if ((b & 1) != 0) product ^= a;
  }
  return product;
}

// Brute force over the non-zero values; it runs once per byte value, only while the tables are
// built.
std::uint8_t Inverse(std::uint8_t x) {
  if (x == 0) return 0;  // the S-box maps 0 as if 0 were its own inverse
  for (unsigned y = 1; y < 256; ++y) {
    if (Multiply(x, static_cast<std::uint8_t>(y)) == 1) return static_cast<std::uint8_t>(y);
  }
  return 0;
}

std::uint8_t RotateByteLeft(std::uint8_t x, int bits) {
  // Called only with bits 1 to 4, so neither shift reaches 8.
  return static_cast<std::uint8_t>((x << bits) | (x >> (8 - bits)));
}

void BuildTables() {
  Tables& t = g_tables;
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t inverse = Inverse(static_cast<std::uint8_t>(x));
    // The AES affine map applied to the inverse: x = 0 gives 0x63, and x = 1 (inverse 1) gives 1 ^
    // 2 ^ 4 ^ 8 ^ 0x10 ^ 0x63 = 0x7C.
    t.sbox[x] = static_cast<std::uint8_t>(inverse ^ RotateByteLeft(inverse, 1) ^ RotateByteLeft(inverse, 2) ^
                                          RotateByteLeft(inverse, 3) ^ RotateByteLeft(inverse, 4) ^ 0x63);
  }
  // The S-box is a permutation, so this fills every entry of inv_sbox.
  for (unsigned x = 0; x < 256; ++x) t.inv_sbox[t.sbox[x]] = static_cast<std::uint8_t>(x);

  std::uint8_t power = 1;
  for (std::uint32_t& rcon : t.rcon) {
    rcon = power;
    // Produces 1, 2, 4 up to 0x80, after which Times2 reduces to 0x1B and then 0x36.
    power = Times2(power);
  }

  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t s = t.sbox[x];
    const std::uint8_t i = t.inv_sbox[x];
    // Under MixColumns, a byte in row 0 adds 2s, s, s, 3s to rows 0 to 3; rotating by 8k gives the
    // contribution of the byte in row k.
    const std::uint32_t encrypt = MakeWord(Multiply(s, 2), s, s, Multiply(s, 3));
    const std::uint32_t decrypt = MakeWord(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
    for (int k = 0; k < 4; ++k) {
      t.encrypt[k][x] = RotateLeft(encrypt, 8 * k);
      t.decrypt[k][x] = RotateLeft(decrypt, 8 * k);
      // The last-round tables skip MixColumns: only the substituted byte, placed in row k.
      t.encrypt_last[k][x] = static_cast<std::uint32_t>(s) << (8 * k);
      t.decrypt_last[k][x] = static_cast<std::uint32_t>(i) << (8 * k);
    }
  }
}

const Tables& BuiltTables() {
  // Every constructor comes through here, so the tables exist before any block method reads
  // g_tables.
  std::call_once(g_tables_built, BuildTables);
  return g_tables;
}

std::uint32_t SubWord(const Tables& t, std::uint32_t word) {
  return MakeWord(t.sbox[word & 0xFF], t.sbox[(word >> 8) & 0xFF], t.sbox[(word >> 16) & 0xFF], t.sbox[word >> 24]);
}

// The decryption table entries already hold InvS: undo it with S first.
std::uint32_t InvMixColumn(const Tables& t, std::uint32_t word) {
  // decrypt[k][S[x]] holds the InvMixColumns column times InvS[S[x]] = x, so the XOR is
  // InvMixColumns of the word.
  return t.decrypt[0][t.sbox[word & 0xFF]] ^ t.decrypt[1][t.sbox[(word >> 8) & 0xFF]] ^
         t.decrypt[2][t.sbox[(word >> 16) & 0xFF]] ^ t.decrypt[3][t.sbox[word >> 24]];
}

void ExpandKey(const Tables& t, const Aes256Key& key, std::uint32_t* w) {
  // Key bytes load four per word, little-endian, so key byte 0 is row 0 of word 0.
  for (std::size_t i = 0; i < 8; ++i) w[i] = LoadLittleEndian32(key.data() + 4 * i);
  for (std::size_t i = 8; i < kRoundKeyWords; ++i) {
    std::uint32_t temp = w[i - 1];
    // Every eighth word gets RotWord, SubWord and the round constant in row 0; the 256-bit
    // schedule also substitutes the word at i % 8 == 4 on its own.
    if (i % 8 == 0) {
      temp = SubWord(t, RotateLeft(temp, 24)) ^ t.rcon[i / 8 - 1];  // RotWord moves byte 0 to the top
    } else if (i % 8 == 4) {
      temp = SubWord(t, temp);
    }
    // Each word XORs the one eight places back, which is the key's length in words.
    w[i] = w[i - 8] ^ temp;
  }
}

// One output column: four lookups, one per row, from the columns a, b, c, d
// of the input s0..s3, and the round key word.
#define KIV_AES_COLUMN(table, s, a, b, c, d, key) \
  (table[0][s##a & 0xFF] ^ table[1][(s##b >> 8) & 0xFF] ^ table[2][(s##c >> 16) & 0xFF] ^ table[3][s##d >> 24] ^ (key))

// One round from s0..s3 into t0..t3. Encryption takes row r of output column
// j from input column j + r (ShiftRows), decryption from column j - r
// (InvShiftRows).
#define KIV_AES_ENCRYPT_ROUND(table, t, s, rk)          \
  t##0 = KIV_AES_COLUMN(table, s, 0, 1, 2, 3, (rk)[0]); \
  t##1 = KIV_AES_COLUMN(table, s, 1, 2, 3, 0, (rk)[1]); \
  t##2 = KIV_AES_COLUMN(table, s, 2, 3, 0, 1, (rk)[2]); \
  t##3 = KIV_AES_COLUMN(table, s, 3, 0, 1, 2, (rk)[3])

#define KIV_AES_DECRYPT_ROUND(table, t, s, rk)          \
  t##0 = KIV_AES_COLUMN(table, s, 0, 3, 2, 1, (rk)[0]); \
  t##1 = KIV_AES_COLUMN(table, s, 1, 0, 3, 2, (rk)[1]); \
  t##2 = KIV_AES_COLUMN(table, s, 2, 1, 0, 3, (rk)[2]); \
  t##3 = KIV_AES_COLUMN(table, s, 3, 2, 1, 0, (rk)[3])

}  // namespace

Aes256Encryptor::Aes256Encryptor(const Aes256Key& key) { ExpandKey(BuiltTables(), key, round_keys_); }

void Aes256Encryptor::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  // Reads g_tables directly, because the constructor has already built them.
  const auto& full = g_tables.encrypt;
  const auto& last = g_tables.encrypt_last;
  const std::uint32_t* rk = round_keys_;
  // The initial AddRoundKey, with round key 0.
  std::uint32_t s0 = LoadLittleEndian32(in) ^ rk[0];
  std::uint32_t s1 = LoadLittleEndian32(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadLittleEndian32(in + 8) ^ rk[2];
  std::uint32_t s3 = LoadLittleEndian32(in + 12) ^ rk[3];
  std::uint32_t t0, t1, t2, t3;

  // Rounds alternate between s and t to avoid copying; the fourteenth uses the last-round tables
  // and lands in s, which is what is stored.
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 4);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 8);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 12);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 16);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 20);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 24);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 28);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 32);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 36);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 40);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 44);
  KIV_AES_ENCRYPT_ROUND(full, s, t, rk + 48);
  KIV_AES_ENCRYPT_ROUND(full, t, s, rk + 52);
  KIV_AES_ENCRYPT_ROUND(last, s, t, rk + 56);

  StoreLittleEndian32(out, s0);
  StoreLittleEndian32(out + 4, s1);
  StoreLittleEndian32(out + 8, s2);
  StoreLittleEndian32(out + 12, s3);
}

void Aes256Encryptor::EncryptCbc(const std::uint8_t* source, std::uint8_t* destination, std::size_t blocks) const {
  // The chain starts as sixteen zero bytes, so the first block is XORed with zeros; after that it
  // holds the last ciphertext block.
  std::uint8_t chain[kBlockBytes] = {};
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t offset = block * kBlockBytes;
    // Each block is read into the chain before its output is written, so source and destination
    // may be the same buffer.
    for (std::size_t i = 0; i < kBlockBytes; ++i) chain[i] ^= source[offset + i];
    EncryptBlock(chain, chain);
    std::memcpy(destination + offset, chain, kBlockBytes);
  }
}

Aes256Decryptor::Aes256Decryptor(const Aes256Key& key) {
  const Tables& t = BuiltTables();
  ExpandKey(t, key, round_keys_);
  // Every round key but the first and last passes through InvMixColumns, so DecryptBlock can add
  // them after its table lookups.
  for (std::size_t i = 4; i < kRoundKeyWords - 4; ++i) round_keys_[i] = InvMixColumn(t, round_keys_[i]);
  for (std::size_t round = 0; round < 7; ++round) {
    // Swaps round key r with round key 14 - r for r from 0 to 6, reversing the fifteen keys; round
    // key 7 stays in the middle.
    for (std::size_t i = 0; i < 4; ++i) std::swap(round_keys_[4 * round + i], round_keys_[4 * (14 - round) + i]);
  }
}

void Aes256Decryptor::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  const auto& full = g_tables.decrypt;
  const auto& last = g_tables.decrypt_last;
  const std::uint32_t* rk = round_keys_;
  std::uint32_t s0 = LoadLittleEndian32(in) ^ rk[0];
  std::uint32_t s1 = LoadLittleEndian32(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadLittleEndian32(in + 8) ^ rk[2];
  std::uint32_t s3 = LoadLittleEndian32(in + 12) ^ rk[3];
  std::uint32_t t0, t1, t2, t3;

  // Each round reads InvShiftRows columns and adds the transformed round keys in reversed order.
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 4);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 8);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 12);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 16);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 20);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 24);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 28);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 32);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 36);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 40);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 44);
  KIV_AES_DECRYPT_ROUND(full, s, t, rk + 48);
  KIV_AES_DECRYPT_ROUND(full, t, s, rk + 52);
  KIV_AES_DECRYPT_ROUND(last, s, t, rk + 56);

  StoreLittleEndian32(out, s0);
  StoreLittleEndian32(out + 4, s1);
  StoreLittleEndian32(out + 8, s2);
  StoreLittleEndian32(out + 12, s3);
}

void Aes256Decryptor::DecryptCbc(const std::uint8_t* source, std::uint8_t* destination, std::size_t blocks) const {
  std::uint8_t previous[kBlockBytes] = {};
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t offset = block * kBlockBytes;
    std::uint8_t ciphertext[kBlockBytes];
    std::uint8_t plaintext[kBlockBytes];
    // The ciphertext is copied before decrypting, so it survives as the next chain value even when
    // source and destination are the same buffer.
    std::memcpy(ciphertext, source + offset, kBlockBytes);
    DecryptBlock(ciphertext, plaintext);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      // Plaintext is the block's decryption XORed with the previous ciphertext, or with zero bytes
      // for the first block.
      destination[offset + i] = static_cast<std::uint8_t>(plaintext[i] ^ previous[i]);
    }
    std::memcpy(previous, ciphertext, kBlockBytes);
  }
}

}  // namespace kiv::cipher
