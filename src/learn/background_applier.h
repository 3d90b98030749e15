// The applier that runs after a learner has returned: a detached process that
// holds the applier's lock, applies what waits, and stays a moment for more,
// so that a thousand learns one after another are a handful of saves.
#pragma once

#include <string>

namespace brenwick {

class Registry;

// How long an idle applier waits for more before it ends, and how often it
// looks.
inline constexpr int ApplierLingerMilliseconds = 1000;
inline constexpr int ApplierPollMilliseconds = 20;
// The detached applier's scheduling priority (nice).
inline constexpr int ApplierNiceness = 10;

// Starts the background applier of the dictionary unless one runs (the
// lock is taken here, and handed to the detached process). Returns at once;
// failures of the detached process go to the system log (facility mail,
// identity "brenwick-learn"). The caller holds no journal connection: a
// SQLite connection must not cross a fork.
void StartBackgroundApplier(const std::string& dictionaryPath, const Registry& registry);

}  // namespace brenwick
