// The XML dictionary file: an ELEMENTS root holding one ENTRIES element with
// the message counts (W ham, B spam), which holds one E element per token
// with its two counts and the token as text:
//
//   <ELEMENTS><ENTRIES W="2" B="3"><E W="0" B="4">free</E></ENTRIES></ELEMENTS>
//
// A dictionary of the full reading has one more attribute on its header,
// after the counts: <ENTRIES W="2" B="3" R="mode-3">. Every reader of the
// format finds W and B by name (MSXML in the mail server's own filter too),
// so the extra attribute is harmless to them; one of the specified reading
// is written without it, as it always was.
//
// Files are read and written through the XML document service, so that they
// are the bytes MSXML 3 writes for the same document on every platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "xml/xml_dom.h"

namespace brenwick {

class OutputSink;
struct TokenDictionary;
struct XmlDocumentService;

// The token buffer of a load of the specified reading's dictionary: at most
// 30 bytes of token and the NUL (the full reading's tokens are read whole).
inline constexpr int32_t LoadedTokenSize = 31;

// The header's attribute that names the full reading, and its value. A load
// takes the full reading from exactly that value, the specified one from any
// other or none.
inline constexpr std::string_view ReadingAttribute = "R";
inline constexpr std::string_view FullReadingValue = "mode-3";

// Writes the in-use tokens longer than 2 bytes, in slot order, below a header
// with the message counts and, for the full reading, its mark, to the
// dictionary's path in a document the service makes, replacing the file only when the new one is
// complete. Returns 1 when written; 0 when no document could be made or the file could not be
// written (reported), the file then left as it was.
int SaveXmlDictionary(TokenDictionary& dictionary, const XmlDocumentService& service,
                      OutputSink& out);

// Which entries an XML load reads: the rare ones too only where the
// dictionary is being updated by a learner of ours, which must not lose what
// the file holds (every reader of the format, the mail server's filter too,
// leaves them out).
enum class XmlEntries { LeaveOutRare, Every };

// Reads the file at the dictionary's path into the emptied dictionary,
// printing a dot per entry handed to AddLoadedEntry; the header gives the
// message counts and the reading. Like every XML load, it
// starts the dictionary's word grouping afresh (groups of one word). Entries whose counts sum
// to less than 3, or whose text is 2 bytes or less in the code page (cut to
// 30 bytes), are left out; of a token named twice the first entry wins.
// Returns 1 when the file was read; 0 when it could not be (reported), the
// dictionary then holding what was loaded before the failure.
int LoadXmlDictionary(TokenDictionary& dictionary, const XmlDocumentService& service,
                      OutputSink& out, XmlEntries entries = XmlEntries::LeaveOutRare);

// The "ELEMENTS" element, appended to document; null when it cannot be made.
DomNode CreateRootElement(const DomDocument& document, OutputSink& out);

// A new element of the given name, with up to two attributes (a null name
// skips one) and an optional text (all ANSI), appended to parent. On failure
// prints the COM error report (or "Unknown error!") and returns null.
DomNode AppendDomElement(const DomDocument& document, const DomNode& parent, const char* name,
                         const char* firstName, const char* firstValue, const char* secondName,
                         const char* secondValue, const char* text, OutputSink& out);

}  // namespace brenwick
