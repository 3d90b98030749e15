/*
 * Checks the SHA-256 code against fixed digests written as lower-case hex. One table of messages
 * drives two tests: the one-call function must give each listed digest, and the hasher must give
 * the same one for every split of that message in two. Two further tests feed a long run of uneven
 * pieces and use one hasher again after Finish.
 */
#include "text/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace brenwick {
namespace {

std::string Hex(const Sha256Digest& digest) {
  std::string text;
  for (const uint8_t byte : digest) {
    // Room for two digits and the NUL snprintf adds. %02x keeps a leading zero (0x0a gives "0a"),
    // so 32 bytes come out as 64 characters.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// The FIPS 180-4 examples (NIST's SHA-256 example values), and lengths on
// both sides of where the padding needs a block of its own (55 and 56 bytes)
// and of a whole block (63, 64, 65), and every byte value (no byte may be
// taken as signed).
const struct {
  // A std::string, not a C string, because it carries its length: the message of all byte values
  // begins with a NUL and would otherwise count as empty.
  std::string message;
  const char* digest;
} Vectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    {AllByteValues(), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
};

TEST(Sha256, GivesTheKnownDigests) {
  for (const auto& v : Vectors) {
    EXPECT_EQ(Hex(Sha256(v.message)), v.digest) << v.message.size() << " bytes";
  }
}

TEST(Sha256Hasher, GivesTheSameDigestWhereverThePiecesAreCut) {
  for (const auto& v : Vectors) {
    const std::string_view message = v.message;
    // The end is included: "abc" is cut at 0, 1, 2 and 3, so the first or the last piece may be
    // empty.
    for (size_t cut = 0; cut <= message.size(); ++cut) {
      Sha256Hasher hasher;
      hasher.Update(message.substr(0, cut));
      // An empty piece between the two must change neither the waiting bytes nor the length.
      hasher.Update({});
      hasher.Update(message.substr(cut));
      EXPECT_EQ(Hex(hasher.Finish()), v.digest) << message.size() << " bytes cut at " << cut;
    }
  }
}

TEST(Sha256Hasher, HashesAMillionBytesFedInOddPieces) {
  const std::string as(1000, 'a');
  Sha256Hasher hasher;
  size_t fed = 0;
  // Pieces of 1, 2, 3, ... 127 bytes and round again: they cross block
  // boundaries at every offset.
  for (size_t piece = 1; fed < 1000000; piece = piece % 127 + 1) {
    // The total must be exactly 1,000,000. One round of pieces is 8,128 bytes; 123 rounds give
    // 999,744, pieces 1 to 22 add 253, and the piece of 23 is cut to the 3 left.
    const size_t length = std::min({piece, as.size(), 1000000 - fed});
    hasher.Update(std::string_view(as).substr(0, length));
    fed += length;
  }
  EXPECT_EQ(Hex(hasher.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Hasher, StartsAfreshAfterFinish) {
  Sha256Hasher hasher;
  hasher.Update("something else first");
  hasher.Finish();
  hasher.Update("abc");
  EXPECT_EQ(Hex(hasher.Finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Finish with no Update since the last one gives the digest of the empty message.
  EXPECT_EQ(Hex(hasher.Finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace brenwick
