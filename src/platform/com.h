// Set-up and tear-down of the component runtime that the XML document service
// needs. On Windows this enters the multithreaded apartment for the calling
// thread; elsewhere there is nothing to set up and both calls do nothing.
#pragma once

namespace brenwick {

// Result deliberately not reported: a failure shows up later, when an XML
// document cannot be created.
void ComInitialize();
void ComUninitialize();

}  // namespace brenwick
