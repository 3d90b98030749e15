// The main of every unit-test binary. The component runtime is set up for the
// whole run, as the program's front end sets it up around every command, so
// that the XML document service works on Windows.
#include <gtest/gtest.h>

#include "platform/com.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  brenwick::ComInitialize();
  const int result = RUN_ALL_TESTS();
  brenwick::ComUninitialize();
  return result;
}
