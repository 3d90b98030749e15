// Header text decoded to UTF-8: the RFC 2047 encoded words in it
// ("=?charset?B?...?=", "=?charset?Q?...?=") are decoded and converted from
// their charset (platform/charset.h); every other byte is kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenwick {

// The longest encoded word decoded, "=?" to "?=". RFC 2047 allows 75 bytes,
// but real mail writes longer ones; a word beyond this is kept as it is,
// which bounds the bytes any one decoding attempt reads.
constexpr size_t MaxEncodedWordLength = 1024;

// value (an unfolded header field body) with its encoded words decoded.
//
// An encoded word is "=?", a charset (optionally "*language", RFC 2231), "?",
// B or Q in either case, "?", text of printable ASCII without "?" or blank,
// and "?="; it may stand anywhere, not only between blanks. B text must be
// valid base64 with its padding (message/base64.h); in Q text "_" is a space
// and "=" with two hexadecimal digits that byte, while any other "=" is kept.
// Anything that is not such a word, or is longer than MaxEncodedWordLength,
// is kept literally.
//
// Linear white space between two encoded words is dropped (RFC 2047 6.2).
// The bytes of adjacent words in one charset are converted together, so a
// character that a sender split between two words survives. Bytes in a
// charset that cannot be converted are kept as they decode.
//
// Runs in time linear in value's length.
std::string DecodeHeaderText(std::string_view value);

}  // namespace brenwick
