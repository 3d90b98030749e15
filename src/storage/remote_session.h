// The session with the remote content analysis service, chosen by an
// "HTTP://" dictionary path. Only its two steps exist: a load opens the
// session and a save closes it; no data is exchanged, so a dictionary under
// such a path loads empty and its saves store nothing.
#pragma once

namespace brenwick {

class OutputSink;

// Prints the two opening lines around the socket library's start. The
// dictionary stays as its caller emptied it. Returns 0.
int OpenRemoteSession(OutputSink& out);

// Prints the two closing lines around the socket library's end. Returns 0.
int CloseRemoteSession(OutputSink& out);

}  // namespace brenwick
