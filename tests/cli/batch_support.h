#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "tests/test_files.h"

namespace vesk {

// What one run of the batch tool printed, and its exit status.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool in-process, as an invocation of its own with "." as the decimal mark,
// capturing both streams; a followed log's changes are told by `notices`.
inline Result Batch(const std::vector<std::string>& args, ChangeNotices& notices) {
  char* outText = nullptr;
  char* errText = nullptr;
  std::size_t outSize = 0;
  std::size_t errSize = 0;
  std::FILE* out = ::open_memstream(&outText, &outSize);
  std::FILE* err = ::open_memstream(&errText, &errSize);
  Result result;
  result.status = RunBatch(args, out, err, '.', notices);
  std::fclose(out);
  std::fclose(err);
  result.out.assign(outText, outSize);
  result.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  return result;
}

inline Result Batch(const std::vector<std::string>& args) {
  InotifyNotices notices;
  return Batch(args, notices);
}

// Who runs the built tool: the test's own user, or an operator without root's rights.
enum class As { kTestUser, kOperator };

// Runs the built tool in `dir` with the shell words `args`, `env` (assignments such as
// "LC_ALL=C") before it, as an operator would from a terminal. With As::kOperator, a test that
// runs as root runs the tool as an unprivileged user, so that file permissions hold as they do
// for an operator. Its output is caught next to `dir`, which such a user may not write to.
inline Result RunTool(const TempDir& dir, const std::string& args, const std::string& env = "",
                      As as = As::kTestUser) {
  const std::string drop = as == As::kOperator && ::geteuid() == 0
                               ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
                               : "";
  const std::string caught = dir.Root().string();
  const std::string command = "cd '" + caught + "' && " + env + " " + drop + "'" + VESK_CLI_PATH +
                              "' " + args + " >'" + caught + ".out' 2>'" + caught + ".err'";
  const int raw = std::system(command.c_str());
  Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(caught + ".out"),
                ReadBytes(caught + ".err")};
  std::filesystem::remove(caught + ".out");
  std::filesystem::remove(caught + ".err");
  return result;
}

}  // namespace vesk
