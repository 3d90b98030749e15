/*
 * Computes SHA-256 over a message that may arrive in pieces of any length. Update runs each full
 * 64-byte block through Compress, which folds it into state_, and holds the remainder in pending_.
 * Finish pads that remainder, compresses it, writes out state_ as the digest and resets the
 * hasher. Between calls pendingBytes_ stays below BlockBytes, and both Update and Finish rely on
 * that.
 */
#include "text/sha256.h"

#include <algorithm>
#include <cstring>

namespace brenwick {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2).
constexpr std::array<uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first
// 8 primes (FIPS 180-4, 5.3.3).
constexpr std::array<uint32_t, 8> InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value.
constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Big-endian, whatever the platform's byte order.
uint32_t LoadBigEndian(const uint8_t* bytes) {
  // Each byte is widened before its shift, so that no bit lands in the sign of an int. Bytes 61 62
  // 63 80 give 0x61626380.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

}  // namespace

Sha256Hasher::Sha256Hasher() { Reset(); }

// A new message depends on state_ and the two counts; Finish itself clears whatever part of
// pending_ the message leaves unused.
void Sha256Hasher::Reset() {
  state_ = InitialState;
  pending_.fill(0);
  pendingBytes_ = 0;
  totalBytes_ = 0;
}

void Sha256Hasher::Compress(const uint8_t* block) {
  // The message schedule (FIPS 180-4, 6.2.2 step 1).
  std::array<uint32_t, 64> w;
  for (size_t t = 0; t < 16; ++t) w[t] = LoadBigEndian(block + 4 * t);
  // Each word needs those 2, 7, 15 and 16 places before it, so the order must ascend. Sums wrap
  // modulo 2^32, as the algorithm requires.
  for (size_t t = 16; t < 64; ++t) {
    const uint32_t s0 = RotateRight(w[t - 15], 7) ^ RotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = RotateRight(w[t - 2], 17) ^ RotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }

  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (size_t t = 0; t < 64; ++t) {
    const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    // Takes each bit from f where e has a 1 and from g where it has a 0.
    const uint32_t choose = (e & f) ^ (~e & g);
    const uint32_t t1 = h + sum1 + choose + RoundConstants[t] + w[t];
    const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = sum0 + majority;
    // The variables move down one place, last first, so each is read before it is overwritten; e
    // must take d + t1 before d changes.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state, rather than replacing it, chains the blocks, so they must be
  // compressed in message order.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256Hasher::Update(std::string_view bytes) {
  // An empty view may hold no pointer at all, which memcpy must not see.
  if (bytes.empty()) return;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  // Counts message bytes only: Finish writes its padding straight into pending_, so the encoded
  // length leaves it out.
  totalBytes_ += left;
  if (pendingBytes_ > 0) {
    // With 60 bytes pending and 10 given, 4 complete the block and the other 6 become the new
    // remainder.
    const size_t taken = std::min(left, BlockBytes - pendingBytes_);
    std::memcpy(pending_.data() + pendingBytes_, data, taken);
    pendingBytes_ += taken;
    data += taken;
    left -= taken;
    // Without this return, the last line would set pendingBytes_ to 0 and lose the bytes just
    // held.
    if (pendingBytes_ < BlockBytes) return;
    Compress(pending_.data());
    pendingBytes_ = 0;
  }
  // Whole blocks straight from the caller's bytes.
  for (; left >= BlockBytes; data += BlockBytes, left -= BlockBytes) Compress(data);
  // pending_ is empty by now, so the remainder goes to its start.
  if (left > 0) std::memcpy(pending_.data(), data, left);
  pendingBytes_ = left;
}

Sha256Digest Sha256Hasher::Finish() {
  // Padding (FIPS 180-4, 5.1.1): a 1 bit, zeros up to 56 bytes into a block,
  // then the length in bits as a 64-bit big-endian number.
  const uint64_t totalBits = totalBytes_ * 8;
  // There is always room for this byte, since Update never leaves a full block pending.
  pending_[pendingBytes_++] = 0x80;
  // The length needs the last 8 bytes. A remainder of 55 bytes becomes 56 with the marker and
  // still fits; one of 56 becomes 57 and takes a second block.
  if (pendingBytes_ > BlockBytes - 8) {
    std::memset(pending_.data() + pendingBytes_, 0, BlockBytes - pendingBytes_);
    Compress(pending_.data());
    pendingBytes_ = 0;
  }
  std::memset(pending_.data() + pendingBytes_, 0, BlockBytes - 8 - pendingBytes_);
  // Fills from the last byte backwards, lowest bits first: for "abc", 24 bits, the final byte is
  // 0x18 and the seven before it are 0.
  for (size_t i = 0; i < 8; ++i) {
    pending_[BlockBytes - 1 - i] = static_cast<uint8_t>(totalBits >> (8 * i));
  }
  Compress(pending_.data());

  Sha256Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) {
    digest[4 * i] = static_cast<uint8_t>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<uint8_t>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<uint8_t>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<uint8_t>(state_[i]);
  }
  // Leaves the hasher ready for another message; the digest has been copied out already.
  Reset();
  return digest;
}

Sha256Digest Sha256(std::string_view bytes) {
  Sha256Hasher hasher;
  hasher.Update(bytes);
  return hasher.Finish();
}

}  // namespace brenwick
