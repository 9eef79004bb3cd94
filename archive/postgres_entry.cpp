// The one symbol the PostgreSQL module exports: its entry points for the program that loads it.
#include "archive/postgres_module.h"
#include "archive/postgres_store.h"

namespace {

std::unique_ptr<vesk::ArchiveStore> OpenStore(const std::string& uri, bool read,
                                              std::string& error) {
  using Mode = vesk::PostgresStore::Mode;
  return vesk::PostgresStore::Open(uri, read ? Mode::kRead : Mode::kWrite, error);
}

constexpr vesk::PostgresModule kModule{vesk::kPostgresModuleVersion, vesk::ConnectionUriProblem,
                                       OpenStore, vesk::OpenPostgresListener};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vesk::PostgresModule*
vesk_postgres_module() {
  return &kModule;
}
