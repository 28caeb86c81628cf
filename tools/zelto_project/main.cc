// zelto-project: the designer tool for project and value-map files.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zelto_project/zelto_project.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zelto::RunZeltoProject(args, std::cout, std::cerr);
}
