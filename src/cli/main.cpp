// t3decrypt-cli's entry point.
#include "cli/CliApp.h"

int main(int argc, char** argv) { return tamrel::cli::RunCli(argc, argv); }
