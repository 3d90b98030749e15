#include "classifier/calculation_modes.h"

namespace brenwick {

// No mail server's filter reads our settings here: mode 3 is ours.
CombinationMethod MethodOfModeThree() { return CombinationMethod::ChiSquare; }

}  // namespace brenwick
