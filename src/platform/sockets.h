// The socket library behind the remote-service session. Only Windows has a
// library to start and end; elsewhere both steps do nothing.
#pragma once

namespace brenwick {

// Starts the socket library (version 1.1 on Windows). The outcome is not
// reported: the session goes on either way.
void StartSocketLibrary();

// Ends the socket library started by StartSocketLibrary; outcome not reported.
void EndSocketLibrary();

}  // namespace brenwick
