// What both DOM backends share: raising DomError, the checks a call makes
// before it acts (so that what the DOM layer does not support fails the same
// way on every platform) and the grammar of the path queries. Only the
// backends (xml_dom_*.cpp) include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_dom.h"

namespace brenwick {

// Raises DomError with code; a description comes with the source "XML DOM".
[[noreturn]] void RaiseDomError(int32_t code, const char* description = nullptr);

// Runs one DOM operation; memory running short inside it is a DomError, as
// COM reports it.
template <typename Operation>
auto GuardedDomCall(Operation&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    RaiseDomError(DomOutOfMemory);
  }
}

// The names and queries below are bytes of UTF-8 or of a code page whose
// bytes below 0x80 are ASCII characters: the rules are ASCII rules, and every
// byte from 0x80 up is taken as part of a character beyond ASCII.

// Raises unless the namespace is empty, type is an element or an attribute
// and name an XML name (ASCII rules; characters beyond ASCII are taken as
// name characters).
void CheckNewDomNode(int32_t type, std::string_view name, std::string_view namespaceUri);

// The reason a load gives when the document has a DTD.
inline constexpr char DomDtdRefused[] = "DTD is prohibited.";

// A path query: steps of "/" (a direct child) or "//" (any depth below), each
// followed by an element name.
struct DomQueryStep {
  bool anyDepth = false;
  std::string name;
};

struct DomQuery {
  bool fromDocument = false;  // starts with a step, not with a name
  std::vector<DomQueryStep> steps;
};

// At most this many steps in one query (each is one bit of a matcher's mask).
inline constexpr size_t DomQueryStepLimit = 31;

// Parses a path query; raises DomError (DomFailure) for any other form.
DomQuery ParseDomQuery(std::string_view text);

}  // namespace brenwick
