/*
 * Hands the process's arguments to RunFrontEnd, with the console as sink.
 */
#include "cli/front_end.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  brenwick::Console console;
  return brenwick::RunFrontEnd(argc, argv, console);
}
