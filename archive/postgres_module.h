#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_listener.h"
#include "archive/archive_store.h"

namespace vesk {

// PostgreSQL support lives in a module of its own, libvesk-postgres.so, which alone links libpq:
// a run that names no server never loads libpq and its chain of libraries. The module is loaded
// the first time a server is named: the file VESK_POSTGRES_MODULE names when it is set (the
// tests' programs, which live in folders of their own), else from the program's own folder (the
// build tree), else from the installed private folder (../lib/ARCH/vesk-decoder from there).

// Whether an --archive value names a PostgreSQL server: it starts with "postgresql://" or
// "postgres://". Anything else is an SQLite file.
[[nodiscard]] bool IsPostgresUri(std::string_view archive);

// Why a PostgreSQL connection URI cannot be used, or none: the module cannot be loaded, the URI
// does not parse (libpq's reason), or it holds a password, which belongs in ~/.pgpass or
// PGPASSFILE and never on a command line or in a settings file. The reason never repeats the
// URI.
[[nodiscard]] std::optional<std::string> PostgresUriProblem(const std::string& uri);

// The fixed channel each stored transaction is announced on.
inline constexpr char kArchiveChannel[] = "vesk_archive";

// Connects to the server `uri` names (which PostgresUriProblem accepts) and checks the schema;
// kRead never creates anything. nullptr with the reason in `error` when it cannot.
[[nodiscard]] std::unique_ptr<ArchiveStore> OpenPostgresStore(const std::string& uri, bool read,
                                                              std::string& error);

// What the module hands over: its entry points, behind the one symbol kPostgresModuleEntry
// names. Only C++ values of the standard library and classes used through their virtual calls
// cross, so the program and the module each keep their own copy of the code they share.
struct PostgresModule {
  int version;  // kPostgresModuleVersion, checked against the program's
  std::optional<std::string> (*uriProblem)(const std::string& uri);
  std::unique_ptr<ArchiveStore> (*openStore)(const std::string& uri, bool read, std::string& error);
  std::unique_ptr<ArchiveListener> (*openListener)(const std::string& uri, std::string& error);
};
inline constexpr int kPostgresModuleVersion = 1;
inline constexpr char kPostgresModuleEntry[] = "vesk_postgres_module";
inline constexpr char kPostgresModuleFile[] = "libvesk-postgres.so";

}  // namespace vesk
