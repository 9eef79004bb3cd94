#include "archive/postgres_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vesk {
namespace {

using Entry = const PostgresModule* (*)();

struct Loaded {
  const PostgresModule* module = nullptr;
  std::string error;  // why it is not loaded
};

// The folder of the running program, or empty when /proc tells none.
std::filesystem::path ProgramFolder() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path() : program.parent_path();
}

Loaded Load() {
  std::vector<std::string> candidates;
  if (const char* named = std::getenv("VESK_POSTGRES_MODULE"); named && named[0] != '\0') {
    candidates.emplace_back(named);
  }
  if (const std::filesystem::path folder = ProgramFolder(); !folder.empty()) {
    candidates.push_back(folder / kPostgresModuleFile);
    candidates.push_back(folder / ".." / VESK_MODULE_DIR / kPostgresModuleFile);
  }
  Loaded loaded;
  for (const std::string& candidate : candidates) {
    // A file that is not there is passed over; one that is there and does not load is told.
    if (access(candidate.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      loaded.error = why ? why : candidate + " does not load";
      break;
    }
    // The module stays loaded until the program ends: its code may run in any store.
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kPostgresModuleEntry));
    const PostgresModule* module = entry ? entry() : nullptr;
    if (!module || module->version != kPostgresModuleVersion) {
      loaded.error = candidate + " is not this version's module";
      break;
    }
    loaded.module = module;
    return loaded;
  }
  if (loaded.error.empty()) {
    loaded.error =
        std::string(kPostgresModuleFile) + " is neither beside the program nor installed";
  }
  return loaded;
}

// The module, loaded once (safely from any thread); nullptr with the reason in `error`.
const PostgresModule* Module(std::string& error) {
  static const Loaded loaded = Load();
  if (!loaded.module) error = "PostgreSQL support cannot be loaded: " + loaded.error;
  return loaded.module;
}

}  // namespace

bool IsPostgresUri(std::string_view archive) {
  return archive.starts_with("postgresql://") || archive.starts_with("postgres://");
}

std::optional<std::string> PostgresUriProblem(const std::string& uri) {
  std::string error;
  const PostgresModule* module = Module(error);
  if (!module) return error;
  return module->uriProblem(uri);
}

std::unique_ptr<ArchiveStore> OpenPostgresStore(const std::string& uri, bool read,
                                                std::string& error) {
  const PostgresModule* module = Module(error);
  return module ? module->openStore(uri, read, error) : nullptr;
}

std::unique_ptr<ArchiveListener> ArchiveListener::Open(const std::string& uri, std::string& error) {
  const PostgresModule* module = Module(error);
  return module ? module->openListener(uri, error) : nullptr;
}

}  // namespace vesk
