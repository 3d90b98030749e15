// The floor of the milter benchmarks: a milter on libmilter with the
// callbacks brenwick-milter has, negotiated the same way, that does no work
// but add one X-Brenwick-Score header at the end of each message. What
// libmilter and the protocol cost; brenwick-milter cannot be faster.
//
//   floor_milter unix:PATH
#include <libmilter/mfapi.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

sfsistat Negotiate(SMFICTX*, unsigned long actions, unsigned long steps, unsigned long,
                   unsigned long, unsigned long* actionsWanted, unsigned long* stepsWanted,
                   unsigned long*, unsigned long*) {
  constexpr unsigned long NeededActions = SMFIF_ADDHDRS | SMFIF_CHGHDRS;
  if ((actions & NeededActions) != NeededActions) return SMFIS_REJECT;
  *actionsWanted = NeededActions;
  *stepsWanted =
      steps & (SMFIP_NOCONNECT | SMFIP_NOHELO | SMFIP_NORCPT | SMFIP_NOUNKNOWN | SMFIP_NODATA |
               SMFIP_HDR_LEADSPC | SMFIP_NR_HDR | SMFIP_NR_EOH | SMFIP_NR_BODY);
  return SMFIS_CONTINUE;
}

sfsistat EnvelopeFrom(SMFICTX*, char**) { return SMFIS_CONTINUE; }
sfsistat Header(SMFICTX*, char*, char*) { return SMFIS_NOREPLY; }
sfsistat EndOfHeaders(SMFICTX*) { return SMFIS_NOREPLY; }
sfsistat Body(SMFICTX*, unsigned char*, size_t) { return SMFIS_NOREPLY; }

sfsistat EndOfMessage(SMFICTX* context) {
  smfi_addheader(context, const_cast<char*>("X-Brenwick-Score"), const_cast<char*>(" 0.000000"));
  return SMFIS_ACCEPT;
}

sfsistat Abort(SMFICTX*) { return SMFIS_CONTINUE; }
sfsistat Close(SMFICTX*) { return SMFIS_CONTINUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: floor_milter unix:PATH\n", stderr);
    return 2;
  }
  // In the structure's order: name, version, flags; connect, HELO, sender,
  // recipient, header, end of headers, body, end of message, abort, close,
  // unknown, DATA, negotiate. The steps without a callback are negotiated away.
  smfiDesc description{const_cast<char*>("floor-milter"),
                       SMFI_VERSION,
                       SMFIF_ADDHDRS | SMFIF_CHGHDRS,
                       nullptr,
                       nullptr,
                       EnvelopeFrom,
                       nullptr,
                       Header,
                       EndOfHeaders,
                       Body,
                       EndOfMessage,
                       Abort,
                       Close,
                       nullptr,
                       nullptr,
                       Negotiate};
  if (smfi_register(description) != MI_SUCCESS || smfi_setconn(argv[1]) != MI_SUCCESS ||
      smfi_opensocket(true) != MI_SUCCESS) {
    std::fprintf(stderr, "floor_milter: cannot serve on %s\n", argv[1]);
    return 1;
  }
  std::fprintf(stderr, "floor_milter: serving on %s\n", argv[1]);
  return smfi_main() == MI_SUCCESS ? 0 : 1;
}
