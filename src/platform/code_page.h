// Conversions between the system's ANSI code page and UTF-16, and the
// length-prefixed wide strings (BSTR) that the XML document service passes.
//
// On Windows the ANSI code page is the system's (CP_ACP). Elsewhere it is
// Windows-1252, in which every byte maps to one UTF-16 unit and back, so any
// token text survives a round trip through an XML file.
#pragma once

#include <cstdint>

namespace brenwick {

// The number of the ANSI code page in use: the system's on Windows, 1252
// elsewhere. Expectations about particular bytes hold only for 1252.
int32_t AnsiCodePage();

// Converts textLength bytes of text (-1: up to and including its NUL) into
// outChars UTF-16 units. With outChars 0 only measures. Returns the number of
// units written (or needed), or 0 when the output is too small or the text
// cannot be converted. MultiByteToWideChar semantics.
int32_t AnsiToWideChars(const char* text, int32_t textLength, char16_t* out, int32_t outChars);

// Converts textLength UTF-16 units (-1: up to and including the NUL) into
// outBytes bytes. With outBytes 0 only measures. Characters the code page lacks
// become a best-fit or "?". Returns the bytes written (or needed), or 0 when the
// output is too small: then the output holds an unterminated prefix.
// WideCharToMultiByte semantics.
int32_t WideToAnsiChars(const char16_t* text, int32_t textLength, char* out, int32_t outBytes);

// A BSTR: UTF-16 text with its length kept in front of it and a terminator
// behind it. Allocated with AllocBstr, freed with FreeBstr.
using Bstr = char16_t*;

// A string of length units (plus terminator), all zero; null when memory is short.
Bstr AllocBstr(uint32_t length);
void FreeBstr(Bstr text);
uint32_t BstrLength(const char16_t* text);

}  // namespace brenwick
