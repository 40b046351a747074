// The library's string cipher: a wide text's ANSI form, written as nibble
// text, enciphered with AES-256 in CBC mode (all-zero initialisation vector,
// no padding scheme) under a key built into the library. No integrity check:
// any ciphertext deciphers to some text.
#ifndef KIV_CIPHER_STRING_CIPHER_H
#define KIV_CIPHER_STRING_CIPHER_H

#include <cstddef>
#include <cstdint>

#include "cipher/aes256.h"
#include "platform/wide.h"

namespace kiv::cipher {

// The 20 ASCII bytes "XlcWeiqovu-9533-9-46" followed by 12 zero bytes.
const Aes256Key& StringCipherKey();

// Converts `text` with the system's ANSI code page and writes into `out`: the
// nibble text of the first `len` bytes of that form (its terminating zero
// counts as a byte), a zero byte, and zero bytes up to P, 2 * len rounded up
// to a multiple of 16. Then enciphers out[0, P) in place and returns P. A len
// beyond the ANSI form and its terminator is taken as exactly that length.
// Returns 0 and writes nothing for a null text, len 0 or a text that does not
// convert.
std::uint32_t EncryptText(const WChar* text, std::uint32_t len, std::uint8_t* out);

// Deciphers the whole 16-byte blocks of the `len` bytes at `data` (the rest is
// ignored), decodes the nibble text up to its first zero byte and converts
// the bytes up to their first zero with the calling thread's ANSI code page.
// Fewer than 16 bytes, or bytes the code page cannot convert, give an empty
// text. The text never has more than len / 2 units.
WString DecryptText(const std::uint8_t* data, std::size_t len);

}  // namespace kiv::cipher

#endif
