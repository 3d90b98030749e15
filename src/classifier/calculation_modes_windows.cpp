#include "classifier/calculation_modes.h"

namespace brenwick {

// The mail server's filter reads the same setting and weighs every mode but
// 0 and 1: 3 must score here as it scores there.
CombinationMethod MethodOfModeThree() { return CombinationMethod::Weighted; }

}  // namespace brenwick
