#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_listener.h"
#include "archive/archive_store.h"

struct pg_conn;

namespace vesk {

// The PostgreSQL module's own code (libvesk-postgres.so, the one part linking libpq); the
// programs reach it through postgres_module.h.

// Why a PostgreSQL connection URI cannot be used, or none: it does not parse (libpq's reason),
// or it holds a password. The reason never repeats the URI.
[[nodiscard]] std::optional<std::string> ConnectionUriProblem(const std::string& uri);

// Connects to the server `uri` names, blocking. A server that does not answer is given up after
// 10 s unless the URI sets its own connect_timeout, so that a writer told to finish (the window
// closing) never waits the network's minutes for it.
[[nodiscard]] pg_conn* ConnectToServer(const std::string& uri);

// Connects a listener for the announcements of the server `uri` names.
[[nodiscard]] std::unique_ptr<ArchiveListener> OpenPostgresListener(const std::string& uri,
                                                                    std::string& error);

// The archive in a PostgreSQL database, shared by several stations: the same tables, rules and
// queries as the SQLite file. The connection is blocking; a writer that must never wait owns
// the store on a thread of its own.
class PostgresStore : public ArchiveStore {
 public:
  enum class Mode {
    kWrite,  // creates the schema on first use
    kRead,   // never creates anything: "no such archive" without the schema
  };

  // Connects to `uri` (which ConnectionUriProblem accepts) and checks the schema; nullptr with
  // the reason in `error` when the server cannot be reached, the database holds no archive
  // (kRead) or one of a newer schema.
  [[nodiscard]] static std::unique_ptr<PostgresStore> Open(const std::string& uri, Mode mode,
                                                           std::string& error);

  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  bool Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) override;
  bool Stations(std::vector<std::string>& names, std::string& error) override;
  bool ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                   const FrameVisitor& each, std::string& error) override;
  bool LatestBefore(const std::string& station, std::int64_t beforeMs,
                    std::optional<std::int64_t>& latest, std::string& error) override;
  bool EarliestFrom(const std::string& station, std::int64_t fromMs,
                    std::optional<std::int64_t>& earliest, std::string& error) override;
  bool ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                 const FrameVisitor& each, std::string& error) override;
  bool ScanStationRange(const std::string& station, const TimeRange& range,
                        const FrameVisitor& each, std::string& error) override;
  bool ScanStationSpan(const std::string& station, const TimeRange& range, bool details,
                       const FrameVisitor& each, std::string& error) override;
  ArchiveStore* FurtherReader(std::size_t index) override;
  bool BeginWrite(std::string& error) override;
  bool EndWrite(bool commit, std::string& error) override;
  bool DirtySpans(std::vector<DirtySpan>& spans, std::string& error) override;
  bool StationDirty(const std::string& station, bool& dirty, std::string& error) override;
  bool CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                    std::vector<PassFigures>& passes, std::string& error) override;
  bool ReplacePasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                     const std::vector<PassFigures>& passes, std::string& error) override;

  // Whether the connection is still up; a store whose server went away is opened again.
  [[nodiscard]] bool Connected() const;

 private:
  class Query;
  explicit PostgresStore(pg_conn* conn);
  bool Prepare(Mode mode, std::string& error);
  // Runs SQL that takes no parameters and returns no rows (BEGIN, COMMIT, ...).
  bool Command(const char* sql, std::string& error);
  // Hands each row of `query` over in batches through a cursor, so that a long scan never
  // holds all its rows at once; false from `row` stops it.
  bool Scan(Query& query, const std::function<bool(const void* result, int row)>& row,
            std::string& error);
  bool NameIds(const char* table, std::map<std::string, std::int64_t>& known,
               std::span<const Arrival> batch, bool station, std::string& error);
  [[nodiscard]] std::string Reason() const;
  // Reads the names of the sources by their ids into sourceNames_.
  bool SourceNames(std::string& error);

  pg_conn* conn_;
  std::string uri_;
  std::vector<std::unique_ptr<ArchiveStore>> further_;  // FurtherReader's, in order
  bool empty_ = false;          // no schema yet, read as an archive without frames
  bool inWrite_ = false;        // inside BeginWrite .. EndWrite
  std::int64_t dirtySeen_ = 0;  // the newest dirty mark DirtySpans read
  std::map<std::string, std::int64_t> stationIds_, sourceIds_;
  std::map<std::int64_t, std::string> sourceNames_;
  bool spanPrepared_ = false, spanDetailsPrepared_ = false;
};

}  // namespace vesk
