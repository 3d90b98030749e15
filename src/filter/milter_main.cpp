/*
 * Hands the command line to RunMilter and exits with its result.
 */
#include "filter/milter_program.h"

int main(int argc, char** argv) { return brenwick::RunMilter(argc, argv); }
