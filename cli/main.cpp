/*
 * Hands the arguments after the program's name to RunBatch, with standard output fully buffered.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "core/decimal_mark.h"

int main(int argc, char** argv) {
  // Static because stdout is flushed at exit, after main has returned.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return vesk::RunBatch(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr,
                        vesk::DecimalMarkFromLocale());
}
