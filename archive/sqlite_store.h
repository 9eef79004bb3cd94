#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vesk {

// The name of a network file system by its statfs magic number, or none for a local one.
// SQLite's WAL mode keeps its index in shared memory, which such systems cannot share between
// computers.
[[nodiscard]] std::optional<std::string_view> NetworkFileSystemName(std::int64_t magic);

// The archive in one SQLite database file in WAL mode.
class SqliteStore : public ArchiveStore {
 public:
  enum class Mode {
    kWrite,  // creates the file when missing; refuses a network file system
    kRead,   // never creates or changes anything: "no such archive" when missing
  };

  // Opens the archive at `path`; nullptr with the reason in `error` when it cannot: missing
  // (kRead), on a network file system (kWrite), not an archive ("not a VESK archive", and the
  // file is left untouched), of a newer schema, or unreadable.
  [[nodiscard]] static std::unique_ptr<SqliteStore> Open(const std::string& path, Mode mode,
                                                         std::string& error);
  // An archive in memory, for the fuzzer and the tests.
  [[nodiscard]] static std::unique_ptr<SqliteStore> OpenInMemory(std::string& error);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  bool Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) override;
  bool Stations(std::vector<std::string>& names, std::string& error) override;
  bool ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                   const FrameVisitor& each, std::string& error) override;
  bool LatestBefore(const std::string& station, std::int64_t beforeMs,
                    std::optional<std::int64_t>& latest, std::string& error) override;
  bool ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                 const FrameVisitor& each, std::string& error) override;
  bool ScanStationRange(const std::string& station, const TimeRange& range,
                        const FrameVisitor& each, std::string& error) override;
  bool ScanStationSpan(const std::string& station, const TimeRange& range, bool details,
                       const FrameVisitor& each, std::string& error) override;
  bool BeginWrite(std::string& error) override;
  bool EndWrite(bool commit, std::string& error) override;
  bool DirtySpans(std::vector<DirtySpan>& spans, std::string& error) override;
  bool StationDirty(const std::string& station, bool& dirty, std::string& error) override;
  bool CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                    std::vector<PassFigures>& passes, std::string& error) override;
  bool ReplacePasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                     const std::vector<PassFigures>& passes, std::string& error) override;

 private:
  class Statement;
  explicit SqliteStore(sqlite3* db);
  // Checks that the database is an archive this program can use, creating the schema in an
  // empty one when writing, and prepares the statements.
  bool Prepare(Mode mode, std::string& error);
  bool CreateSchema(std::string& error);
  // The id of a station or source name, inserted when new, inside the open transaction.
  bool NameId(Statement& insert, Statement& select, std::map<std::string, std::int64_t>& known,
              std::map<std::string, std::int64_t>& added, const std::string& name, std::int64_t& id,
              std::string& error);
  [[nodiscard]] std::string Reason() const;
  // Steps `scan` through its rows, handing each to `take` until it returns false, then resets
  // it; false with the reason in `error` when a step fails.
  bool StepRows(Statement& scan, const std::function<bool(sqlite3_stmt*)>& take,
                std::string& error);

  sqlite3* db_;
  bool empty_ = false;  // a database without tables yet, read as an archive without frames
  std::unique_ptr<Statement> begin_, commit_, rollback_;
  std::unique_ptr<Statement> insertFrame_, readCounter_, writeCounter_;
  std::unique_ptr<Statement> insertStation_, selectStation_, insertSource_, selectSource_;
  std::unique_ptr<Statement> stations_, scanStation_, latestBefore_, scanRange_;
  std::unique_ptr<Statement> scanStationRange_;
  std::unique_ptr<Statement> scanStationSpan_;  // without the source, line number and bits
  std::unique_ptr<Statement> markDirty_, dirtySpans_, stationDirty_, cachedPasses_;
  std::unique_ptr<Statement> deletePasses_, insertPass_, clearDirty_;
  // Ids of names committed already; another writer never changes them.
  std::map<std::string, std::int64_t> stationIds_, sourceIds_;
};

}  // namespace vesk
