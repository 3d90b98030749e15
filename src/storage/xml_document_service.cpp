/*
 * Makes empty DOM documents and loads files into them, turning each failure into printed text and
 * a null handle. A caller may pass the result of CreateDomDocument straight on to LoadDomDocument:
 * a null document raises there and ends in the COM error report.
 */
#include "storage/xml_document_service.h"

#include <cstdio>

#include "platform/output_sink.h"
#include "storage/com_error_report.h"
#include "storage/error_event.h"

namespace brenwick {
namespace {

constexpr size_t CreationMessageSize = 512;

void PrintParseErrorReport(const DomParseError& error, OutputSink& out) {
  const std::string reason = error.Reason();
  out.PrintText("Error:\n");
  out.Print("Code = 0x%x\n", static_cast<unsigned>(error.ErrorCode()));
  const long position = error.LinePosition();
  const long line = error.Line();
  out.Print("Source = Line : %ld; Char : %ld\n", line, position);
  out.Print("Error Description = %s\n", reason.c_str());
}

}  // namespace

DomDocument CreateDomDocument(const XmlDocumentService& service, const char* failureText,
                              OutputSink& out) {
  DomDocument document;
  // Zero is not a failure, so versions 4 and 6 pass the check below and return the document still
  // null, with no event and no text.
  int32_t outcome = 0;
  // Only version 3 has a document class; 4 and 6 make none and say nothing.
  if (service.parserVersion == 3) outcome = CreateDomInstance(document, service.files);
  if (outcome < 0) {
    char message[CreationMessageSize];
    std::snprintf(message, sizeof message, "[%d] Error creating DOM instance",
                  static_cast<int>(outcome));
    LogErrorEvent(service.eventLog, message);
    if (failureText != nullptr && failureText[0] != '\0') out.Print("%s\n", failureText);
    return DomDocument();
  }
  return document;
}

DomNode LoadDomDocument(const DomDocument& document, const char* path, OutputSink& out) {
  try {
    // A file that cannot be read or parsed makes Load return false, with the reason kept in the
    // document; only failing DOM calls raise.
    if (document.Load(path)) return document.DocumentElement();
    PrintParseErrorReport(document.ParseError(), out);
  } catch (const DomError& error) {
    PrintComErrorReport(error, out);
  } catch (...) {
    out.PrintText("Error: Unknown Error\n");
  }
  return DomNode();
}

}  // namespace brenwick
