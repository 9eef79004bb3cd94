/*
 * Keeps one shared state, built on first use, reset in place.
 */
#include "core/program_data.h"

namespace vesk {

ProgramData& Program() {
  static ProgramData data;
  return data;
}

void ResetProgram() { Program() = ProgramData{}; }

}  // namespace vesk
