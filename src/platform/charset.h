// Conversion of text in a declared character set (a MIME charset label, as a
// Content-Type parameter or an encoded word names it) to UTF-8, for the full
// reading of messages (message/message_reading.h).
//
// A label is matched as mail writes it: white space and quotes around it are
// trimmed, an RFC 2231 language suffix ("utf-8*en") is cut, case is ignored.
// Some labels name a superset that mail so labelled is in fact written in:
// ISO-8859-1 is read as Windows-1252, GB2312 as GBK, EUC-KR and
// KS_C_5601-1987 as code page 949, Shift_JIS as code page 932 (charset.cpp).
// UTF-8 and US-ASCII are not converted at all: their bytes are taken as they
// are, invalid sequences and 8-bit bytes included.
//
// Conversions keep no state between calls and may run on many threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenwick {

// The most UTF-8 bytes a conversion gives for each input byte. No character
// set we know maps one byte to more than one character (four bytes at most);
// should one do, the output is cut at a character boundary there, so no
// input can make the output grow without bound.
constexpr size_t MaxUtf8BytesPerInputByte = 4;

// The longest label looked up (IANA's names have at most 40 characters). A
// longer one, or one with a byte no charset name has (anything but ASCII
// letters, digits and "-_.:+" once trimmed), is unknown.
constexpr size_t MaxCharsetLabelLength = 40;

// Appends bytes, read in charset, to out as UTF-8 and returns true. An invalid
// or cut-off sequence never fails the conversion: it is replaced (by U+FFFD,
// or on Windows by the code page's default character) and the rest is
// converted. Returns false, appending nothing, when the label names no
// character set this system can convert; the caller then keeps the bytes as
// they are.
bool AppendAsUtf8(std::string_view charset, std::string_view bytes, std::string& out);

// The bytes converted from charset to UTF-8, or the bytes as they are when
// charset is unknown (AppendAsUtf8).
std::string ToUtf8(std::string_view charset, std::string_view bytes);

}  // namespace brenwick
