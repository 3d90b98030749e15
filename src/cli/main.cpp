#include "cli/front_end.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  brenwick::SetUpConsole();
  return brenwick::RunFrontEnd(argc, argv);
}
