/*
 * Raises the DOM layer's errors, checks the arguments for a new node and turns the text of a path
 * query into steps. Both checks end in RaiseDomError, so a refused name or query leaves as a
 * thrown DomError and not as a return value. The functions keep no state between calls, and a
 * caller gets a DomQuery only once the whole text has been parsed.
 */
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

constexpr const char* ErrorSource = "XML DOM";

bool IsValidName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Where plain char is signed, a byte from 0x80 up would be negative and fail the c >= 0x80
    // test.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool start =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    const bool rest = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!(i == 0 ? start : rest)) return false;
  }
  return true;
}

bool IsNameCharacter(char c) {
  return c != '/' && c != '[' && c != ']' && c != '(' && c != ')' && c != '@' && c != '*' &&
         c != '|' && c != '=' && c != '!' && c != '<' && c != '>' && c != ',' && c != '$' &&
         c != '"' && c != '\'' && c != ' ' && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

void RaiseDomError(int32_t code, const char* description) {
  DomError error;
  error.code = code;
  // Without a description the source stays absent too, as the error for a null handle requires.
  if (description != nullptr) {
    error.source = ErrorSource;
    error.description = description;
  }
  throw error;
}

void CheckNewDomNode(int32_t type, std::string_view name, std::string_view namespaceUri) {
  if (!namespaceUri.empty()) RaiseDomError(DomNotImplemented, "Namespaces are not supported.");
  if (type != DomElementNode && type != DomAttributeNode) {
    RaiseDomError(DomInvalidArgument, "Only elements and attributes can be created.");
  }
  if (!IsValidName(name)) RaiseDomError(DomFailure, "The name is not a valid XML name.");
}

DomQuery ParseDomQuery(std::string_view text) {
  DomQuery query;
  size_t at = 0;
  query.fromDocument = !text.empty() && text[0] == '/';
  bool anyDepth = false;
  for (;;) {
    if (at < text.size() && text[at] == '/') {
      ++at;
      anyDepth = at < text.size() && text[at] == '/';
      if (anyDepth) ++at;
    } else if (at != 0) {
      // Reached when a name ended at something other than '/': in "//E[1]" the scan stops at '[',
      // with at = 3.
      RaiseDomError(DomFailure, "Unsupported path query: expected '/' between names.");
    }
    const size_t start = at;
    while (at < text.size() && IsNameCharacter(text[at])) ++at;
    const std::string_view name = text.substr(start, at - start);
    // Both dots count as name characters, so the scan accepts "." and ".." and they must be
    // refused here.
    if (name.empty() || name == "." || name == "..") {
      RaiseDomError(DomFailure,
                    "Unsupported path query: only element names may follow '/' and '//'.");
    }
    query.steps.push_back({anyDepth, std::string(name)});
    // Checked after the push, so 31 steps pass and the 32nd raises.
    if (query.steps.size() > DomQueryStepLimit) {
      RaiseDomError(DomFailure, "Path query has too many steps.");
    }
    if (at == text.size()) return query;
    anyDepth = false;
  }
}

}  // namespace brenwick
