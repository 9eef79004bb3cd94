/*
 * Chooses the store by the form of the archive's name: a PostgreSQL URI goes to the server store,
 * anything else is opened as an SQLite file.
 */
#include "archive/archive_open.h"

#include "archive/postgres_module.h"
#include "archive/sqlite_store.h"

namespace vesk {

std::unique_ptr<ArchiveStore> OpenArchive(const std::string& archive, ArchiveMode mode,
                                          std::string& error) {
  if (IsPostgresUri(archive)) return OpenPostgresStore(archive, mode == ArchiveMode::kRead, error);
  return SqliteStore::Open(
      archive, mode == ArchiveMode::kRead ? SqliteStore::Mode::kRead : SqliteStore::Mode::kWrite,
      error);
}

}  // namespace vesk
