// zelto-account: adds or changes a publisher account in the configuration file.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/zelto_account/zelto_account.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zelto::RunZeltoAccount(args, STDIN_FILENO, std::cout, std::cerr);
}
