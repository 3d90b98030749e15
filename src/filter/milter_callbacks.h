// The milter's side of the protocol, on libmilter: collects each message's
// headers and body, scores the message at its end and answers with our
// header fields (deleting a sender's own copies) or, at --reject-at, 550.
#pragma once

namespace brenwick {

class MilterService;

// Registers the filter with libmilter, to serve from service, which must
// outlive smfi_main. libmilter holds one filter per process, and its
// callbacks are plain functions: they reach service through the one pointer
// this file keeps, set here before any callback can run and only read after.
// Returns false when libmilter refuses the registration.
bool RegisterMilter(MilterService& service);

}  // namespace brenwick
