// The XML document service: empty DOM documents of the configured parser
// version, and documents loaded from files with the reasons a load failed.
// Everything here reports on standard output and answers failures with a
// null handle; nothing raises.
#pragma once

#include <cstdint>

#include "xml/xml_dom.h"

namespace brenwick {

class EventLog;
class FileSystem;
class OutputSink;

// What documents are made with: the parser version (ReadXmlParserVersion),
// the event log that hears when none can be made and the file system, which
// must outlive it.
struct XmlDocumentService {
  int32_t parserVersion;
  EventLog& eventLog;
  // Where documents load and save files.
  FileSystem& files;
};

// What the XML dictionary file says when no document can be created.
inline constexpr const char* XmlLibraryFailureText = "Unable to load MSXML Library";

// A new, empty document of the service's parser version, or null. Versions 4
// and 6 have no document class: null, silently. A failed creation writes the
// "[%d] Error creating DOM instance" event to the service's event log and
// prints failureText (when present and not empty) on a line of its own.
DomDocument CreateDomDocument(const XmlDocumentService& service, const char* failureText,
                              OutputSink& out);

// Loads the file at path (ANSI code page) into document and returns its root
// element. Null when the document is null (COM error report), the file
// cannot be read or is not well-formed (parse-error report), or a DOM call
// fails (COM error report).
DomNode LoadDomDocument(const DomDocument& document, const char* path, OutputSink& out);

}  // namespace brenwick
