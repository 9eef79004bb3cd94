#pragma once

#include <memory>
#include <string>

#include "archive/archive_store.h"

namespace vesk {

enum class ArchiveMode {
  kWrite,  // created when missing
  kRead,   // never created or changed: "no such archive" when missing
};

// Opens the archive `archive` names: a PostgreSQL server for a "postgresql://" or
// "postgres://" URI, else an SQLite file. nullptr with the reason in `error` when it cannot.
[[nodiscard]] std::unique_ptr<ArchiveStore> OpenArchive(const std::string& archive,
                                                        ArchiveMode mode, std::string& error);

}  // namespace vesk
