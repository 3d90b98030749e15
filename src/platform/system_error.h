// Why a call of the system failed: its code and its description.
#pragma once

#include <cstdint>
#include <string>

namespace brenwick {

// The code is an errno value off Windows and a Windows system error code on
// Windows; 0 means no failure.
struct SystemError {
  int32_t code = 0;
  std::string text;
};

}  // namespace brenwick
