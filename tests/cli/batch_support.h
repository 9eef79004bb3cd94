#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "core/program_data.h"

namespace vesk {

// What one run of the batch tool printed, and its exit status.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool in-process from the program's start-up state, capturing both streams.
inline Result Batch(const std::vector<std::string>& args) {
  ResetProgram();
  char* outText = nullptr;
  char* errText = nullptr;
  std::size_t outSize = 0;
  std::size_t errSize = 0;
  std::FILE* out = ::open_memstream(&outText, &outSize);
  std::FILE* err = ::open_memstream(&errText, &errSize);
  Result result;
  result.status = RunBatch(args, out, err);
  std::fclose(out);
  std::fclose(err);
  result.out.assign(outText, outSize);
  result.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  ResetProgram();
  return result;
}

}  // namespace vesk
