// How a message is read into tokens, and so which tokens a dictionary holds.
//
// Specified: the reading of calculation modes 0 to 2, which the mail server's
// own filter on Windows shares: the subject and at most 16,000 characters of
// body text, the first 4,097 of them cut into words of 4 to 30 characters at
// white space and angle brackets, at most 400 distinct tokens a message.
//
// Full: the reading of calculation mode 3, ours alone (off Windows): the
// header fields that tell mail apart, the whole subject and body text decoded
// to UTF-8, words split at punctuation as well, URLs giving their hosts.
//
// A dictionary records the reading that trained it; a run that reads the
// other way says so instead of mixing the two sets of tokens.
#pragma once

#include <cstdint>

namespace brenwick {

enum class MessageReading : int32_t { Specified = 0, Full = 1 };

}  // namespace brenwick
