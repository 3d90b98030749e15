// Requests for the running spam filter, left as flags under the filter's key.
#pragma once

namespace brenwick {

class OutputSink;
class Registry;

// Sets "Bayesian-Reload" to 1 under the filter's key of registry (creating
// the key), asking the filter to reload all its dictionaries. A write that fails is reported
// in one line naming the flag and the reason. Returns 1.
int NotifyReload(Registry& registry, OutputSink& out);

// Sets "Bayesian-Save" to 1 under the filter's key, asking the transfer agent
// to save the dictionary it is training; failures as for NotifyReload.
void NotifySave(Registry& registry, OutputSink& out);

}  // namespace brenwick
