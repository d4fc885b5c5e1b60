// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include <iostream>

#include "tape.h"

int main() {
  std::ios::sync_with_stdio(false);
  return tastolix::tape::runStream(std::cin, std::cout, std::cerr);
}
