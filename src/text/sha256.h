// SHA-256 (FIPS 180-4) of a byte string, whole or fed in pieces. Pure and
// portable: the digest depends on the bytes alone, never on the platform's
// byte order or on how the bytes were cut into pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenwick {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest of bytes, in one call.
Sha256Digest Sha256(std::string_view bytes);

// The digest of the concatenation of every Update's bytes. Finish pads and
// gives the digest once; the hasher then starts afresh, as if newly built.
class Sha256Hasher {
 public:
  Sha256Hasher();

  void Update(std::string_view bytes);
  Sha256Digest Finish();

 private:
  static constexpr size_t BlockBytes = 64;

  void Compress(const uint8_t* block);
  void Reset();

  std::array<uint32_t, 8> state_;
  // Bytes of an incomplete block, waiting for the rest of it.
  std::array<uint8_t, BlockBytes> pending_;
  size_t pendingBytes_ = 0;
  // Every byte given so far; the message length FIPS 180-4 pads with is
  // this in bits, modulo 2^64.
  uint64_t totalBytes_ = 0;
};

}  // namespace brenwick
