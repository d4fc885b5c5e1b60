#include <iostream>

#include "tape.h"

int main() {
  std::ios::sync_with_stdio(false);
  return tastolix::tape::runStream(std::cin, std::cout, std::cerr);
}
