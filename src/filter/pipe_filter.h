// brenwick-filter: the mail filter for pipe callers (Postfix's pipe(8),
// procmail, maildrop). It reads one message from its input, scores it
// against a dictionary and writes it to its output with the verdict's header
// fields added, its body unchanged.
//
// The exit status is what the callers act on: 0 whatever the verdict (a
// verdict in the status would make Postfix bounce mail), 75 when the filter
// cannot do its work (callers defer the message or deliver it unfiltered),
// 64 for a wrong command line. Built off Windows only.
#pragma once

namespace brenwick {

class FileSystem;
class OutputSink;
class Registry;

// The sysexits values the callers know.
inline constexpr int PipeFilterDone = 0;           // EX_OK
inline constexpr int PipeFilterUsageError = 64;    // EX_USAGE
inline constexpr int PipeFilterCannotFilter = 75;  // EX_TEMPFAIL

// What the program's main hands over.
struct PipeFilterEnvironment {
  // The settings and the XML parser version are read from it.
  const Registry& registry;
  FileSystem& files;
  // Descriptors of the message in and the message out; -1 for a stream that
  // was closed when the program started (reading or writing it then fails).
  int input = 0;
  int output = 1;
  // Where the one line of a failure goes (standard error).
  OutputSink& errors;
};

// Runs brenwick-filter DICTIONARY. On every status but 0 errors holds exactly
// one line, and nothing, or only part of the message, was written.
int RunPipeFilter(int argc, char** argv, const PipeFilterEnvironment& environment);

// The number of each standard descriptor (0 to 2) that is closed is given a
// descriptor on /dev/null, so that no file the program opens takes it (the
// message would be written into the dictionary or the registry). Returns
// the descriptors of standard input and output for PipeFilterEnvironment:
// -1 for one that was closed.
struct StandardDescriptors {
  int input = 0;
  int output = 1;
};
StandardDescriptors OccupyStandardDescriptors();

}  // namespace brenwick
