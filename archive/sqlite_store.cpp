/*
 * Keeps the archive in one SQLite database. Open checks the place and the file, Prepare creates
 * the schema where needed and compiles the statements once, and the other methods bind, step and
 * reset them. Store writes a batch of frames in one transaction and marks the span it touched in
 * each station as dirty. Passes are derived rows: a caller reads the dirty spans, scans the frames
 * and hands new passes to ReplacePasses, which clears the marks. A reader of a file without a
 * schema is flagged empty, and its queries succeed with no results.
 */
#include "archive/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <thread>

#include "archive/archive_columns.h"
#include "core/system_error.h"

namespace vesk {
namespace {

// "VESK" in the file's header: a database of anything else is never taken for an archive.
constexpr int kApplicationId = 0x5645534B;
// A writer waits this long for another one's transaction before it gives up.
constexpr int kBusyTimeoutMs = 60000;
constexpr char kNotAnArchive[] = "not a VESK archive";

// Runs only on a file without a schema, so a change here does not reach archives that exist
// already. The statement that fills the dirty table names no columns and relies on their order
// here. The counter table holds a single row, which is why it is read and updated without a WHERE.
constexpr char kSchema[] = R"(
CREATE TABLE station (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE source (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
-- The number the next stored arrival gets: arrivals of one instant keep the order stored.
CREATE TABLE counter (next_stored INTEGER NOT NULL);
INSERT INTO counter VALUES (1);
-- Every frame as it arrived, kept in the order of its key, which is the order passes are read
-- in: station, instant, then the line's SHA-256 digest and the arrival's number among
-- identical ones of its run.
CREATE TABLE frame (
  station_id INTEGER NOT NULL REFERENCES station (id),
  heard_ms INTEGER NOT NULL,
  line_sha256 BLOB NOT NULL,
  occurrence INTEGER NOT NULL,
  stored INTEGER NOT NULL,
  fraction INTEGER NOT NULL,
  source_id INTEGER NOT NULL REFERENCES source (id),
  line_number INTEGER NOT NULL,
  line BLOB NOT NULL,
  label BLOB NOT NULL,
  sequence INTEGER,
  bus_voltage REAL NOT NULL,
  solar_current REAL NOT NULL,
  battery_current REAL NOT NULL,
  load_current REAL NOT NULL,
  tx_temp REAL NOT NULL,
  status_bits BLOB NOT NULL,
  damaged INTEGER NOT NULL,
  PRIMARY KEY (station_id, heard_ms, line_sha256, occurrence)
) WITHOUT ROWID;
-- Each station's passes at the usual gap, made from the frames by the program, so that listing
-- them reads no frame; and the spans whose passes are to be made again.
CREATE TABLE pass (
  station_id INTEGER NOT NULL REFERENCES station (id),
  start_ms INTEGER NOT NULL,
  start_fraction INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  end_fraction INTEGER NOT NULL,
  heard INTEGER NOT NULL,
  missed INTEGER NOT NULL,
  repeated INTEGER NOT NULL,
  out_of_order INTEGER NOT NULL,
  not_numbered INTEGER NOT NULL,
  damaged INTEGER NOT NULL,
  loss_tenths INTEGER,
  bus_voltage_min REAL, bus_voltage_max REAL, bus_voltage_sum REAL,
  solar_current_min REAL, solar_current_max REAL, solar_current_sum REAL,
  battery_current_min REAL, battery_current_max REAL, battery_current_sum REAL,
  load_current_min REAL, load_current_max REAL, load_current_sum REAL,
  tx_temp_min REAL, tx_temp_max REAL, tx_temp_sum REAL,
  PRIMARY KEY (station_id, start_ms)
) WITHOUT ROWID;
CREATE TABLE dirty (
  station_id INTEGER NOT NULL REFERENCES station (id),
  from_ms INTEGER NOT NULL,
  to_ms INTEGER NOT NULL
);
)";

// The view points into memory that SQLite owns and ends at the statement's next step, reset or
// finalize, so text that must last longer is copied. An empty blob comes back as a null pointer,
// which becomes an empty view.
std::string_view Text(sqlite3_stmt* statement, int column) {
  const void* bytes = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string_view();
}

}  // namespace

// Knows a file system by the type number that statfs reports. No value means only that the number
// is not in this list, and Open then goes on.
std::optional<std::string_view> NetworkFileSystemName(std::int64_t magic) {
  // The number may arrive as a negative signed value. Cutting it to 32 unsigned bits makes it
  // comparable: -11317950 becomes 0xFF534D42 and matches its case.
  switch (static_cast<std::uint32_t>(magic)) {
    case 0x6969:
      return "NFS";
    case 0x517B:
      return "SMB";
    case 0xFF534D42:
      return "CIFS";
    case 0xFE534D42:
      return "SMB2";
    case 0x564C:
      return "NCP";
    case 0x5346414F:
      return "AFS";
    case 0x6B414653:
      return "AFS";
    case 0x73757245:
      return "Coda";
    case 0x01021997:
      return "9P";
    case 0x00C36400:
      return "Ceph";
    case 0x0BD00BD0:
      return "Lustre";
    default:
      return std::nullopt;
  }
}

// A prepared statement, reset after each use so that it holds no lock.
class SqliteStore::Statement {
 public:
  // A failure is not reported here: the pointer stays null and Valid() tells. The persistent flag
  // lets SQLite know that the statement will be kept and used many times.
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                       &statement_, nullptr);
  }
  // Finalizing a null statement does nothing, so one that failed to compile needs no special case.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  [[nodiscard]] bool Valid() const { return statement_ != nullptr; }
  sqlite3_stmt* Get() { return statement_; }

  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void Bind(int index, double value) { sqlite3_bind_double(statement_, index, value); }
  // SQLITE_STATIC means that SQLite keeps the pointer and makes no copy: the text must stay alive
  // and unchanged until Reset drops the binding.
  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  // Not copied either. A null pointer would bind NULL and break a NOT NULL column, but the data of
  // an empty std::string is not null and binds an empty blob.
  void BindBlob(int index, const void* bytes, std::size_t size) {
    sqlite3_bind_blob(statement_, index, bytes, static_cast<int>(size), SQLITE_STATIC);
  }
  void BindNull(int index) { sqlite3_bind_null(statement_, index); }

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(statement_); }
  // Runs a statement that returns no rows; false on an error.
  bool Run() {
    const int rc = Step();
    // Done after a failure as well, so that the next use starts from a fresh statement. The
    // connection still holds the failed step's message, and callers can ask Reason() after Run().
    Reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  void Reset() {
    sqlite3_reset(statement_);
    // A reset alone keeps the parameters bound. Clearing them drops the pointers into the caller's
    // strings, and a parameter not bound next time is NULL rather than a leftover value.
    sqlite3_clear_bindings(statement_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Takes over the connection: the destructor closes it, so nobody else may.
SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

SqliteStore::~SqliteStore() {
  // The statements go before the connection they belong to.
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  insertFrame_.reset();
  readCounter_.reset();
  writeCounter_.reset();
  insertStation_.reset();
  selectStation_.reset();
  insertSource_.reset();
  selectSource_.reset();
  stations_.reset();
  scanStation_.reset();
  latestBefore_.reset();
  scanRange_.reset();
  scanStationRange_.reset();
  scanStationSpan_.reset();
  markDirty_.reset();
  dirtySpans_.reset();
  stationDirty_.reset();
  cachedPasses_.reset();
  deletePasses_.reset();
  insertPass_.reset();
  clearDirty_.reset();
  // Also closes a handle whose opening failed, as Open and OpenInMemory wrap it before they look
  // at the result; a null handle is accepted.
  sqlite3_close_v2(db_);
}

// The message of the connection's latest call, copied because SQLite reuses its buffer. It has to
// be taken before a rollback or another call replaces it.
std::string SqliteStore::Reason() const { return sqlite3_errmsg(db_); }

// Checks the path and the file system before SQLite touches the file, then opens it and tries
// Prepare until it succeeds, fails for good or runs out of time. Each way out without a store
// leaves a reason in `error`.
std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, Mode mode,
                                               std::string& error) {
  struct stat file {};
  const bool exists = ::stat(path.c_str(), &file) == 0;
  // A missing file is no obstacle to a writer, which creates it. Any other failure of stat, such
  // as a folder that may not be searched, ends the opening in both modes. errno is looked at only
  // when stat has failed, before another call can change it.
  if (!exists && (errno != ENOENT || mode == Mode::kRead)) {
    error = errno == ENOENT ? "no such archive" : ErrnoText(errno);
    return nullptr;
  }
  // The file, or the folder it will be created in.
  std::string where = path;
  if (!exists) {
    where = std::filesystem::path(path).parent_path().string();
    // A bare name such as "runs.db" has an empty parent path, which means the current folder.
    if (where.empty()) where = ".";
  }
  struct statfs system {};
  if (::statfs(where.c_str(), &system) != 0) {
    error = ErrnoText(errno);
    return nullptr;
  }
  // In WAL mode the processes using a database share its index through mapped memory, which works
  // only between processes on one machine.
  if (const auto network = NetworkFileSystemName(system.f_type)) {
    error = "is on a network file system (" + std::string(*network) +
            "); the archive needs a local disk";
    return nullptr;
  }

  // A relative name is made to start with "./", so that SQLite never reads it as a URI
  // ("file:...") or as its in-memory database (":memory:").
  const std::string name = path.starts_with('/') ? path : "./" + path;
  const int flags =
      mode == Mode::kRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  // NOMUTEX leaves out the connection's own locking, so one store may be used by only one thread
  // at a time. Several stores, each with its own connection, may work on the same file.
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // Wrapped before the result is checked, because SQLite usually gives a handle to be closed even
  // when opening fails.
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  if (rc != SQLITE_OK) {
    // Without memory for a handle there is no connection to ask, and the text comes from the code
    // alone.
    error = db ? store->Reason() : sqlite3_errstr(rc);
    return nullptr;
  }
  // Switching a new file to WAL mode needs it to itself for a moment, without the busy
  // timeout's wait: two first writers take turns here.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (!store->Prepare(mode, error)) {
    // The low byte is the primary code: 517, a special kind of busy, gives 5, which is
    // SQLITE_BUSY. Only busy and locked are worth another try, since another connection causes
    // them and they pass.
    const int code = sqlite3_errcode(db) & 0xFF;
    // The time is looked at only after an attempt failed, so there is at least one. An attempt
    // begun just before the limit may still wait out its own busy timeout, which makes the whole
    // wait longer than 60 seconds.
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() > giveUp) {
      return nullptr;
    }
    // Leaves the other writer time to finish. At 10 ms a round, the 60 seconds allow for some 6000
    // attempts at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return store;
}

// Gives a private archive that vanishes with the store. It needs no check of path or file system,
// and starts without a schema, so Prepare creates one.
std::unique_ptr<SqliteStore> SqliteStore::OpenInMemory(std::string& error) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  if (rc != SQLITE_OK) {
    error = db ? store->Reason() : sqlite3_errstr(rc);
    return nullptr;
  }
  // Tried once only: no other connection can reach this database and keep it busy.
  if (!store->Prepare(Mode::kWrite, error)) return nullptr;
  return store;
}

// Takes a connection from open to usable, in an order that matters: settings, then the question of
// what the file is, then for a writer the journal mode and the schema, and the statements last, as
// they compile only against tables that exist. It may be called again after a failure, since it
// sets everything anew.
bool SqliteStore::Prepare(Mode mode, std::string& error) {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Found out afresh on each attempt, because another writer may have created the schema since the
  // last one.
  empty_ = false;
  // Reading the pages mapped saves copying each one: a pass list reads every frame.
  sqlite3_exec(db_, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
  // With extended codes off, comparisons with codes such as SQLITE_NOTADB see the plain primary
  // code.
  sqlite3_extended_result_codes(db_, 0);

  // Only reads until the file is known to be an archive: anything else is left untouched. One
  // statement, so that all three come from one state of the file, also while another writer
  // creates the schema.
  std::int64_t identity[3] = {};
  {
    // Lives in a block of its own so that its read ends before the journal mode is changed, which
    // cannot be done while a transaction is open.
    Statement question(db_,
                       "SELECT application_id, user_version, (SELECT count(*) FROM sqlite_schema) "
                       "FROM pragma_application_id, pragma_user_version");
    // Compiling the question already reads the schema, so a file of another format may fail there,
    // before any step. The code is then asked of the connection.
    const int rc = question.Valid() ? question.Step() : sqlite3_errcode(db_);
    if (rc == SQLITE_NOTADB) {
      error = kNotAnArchive;
      return false;
    }
    if (rc != SQLITE_ROW) {
      error = Reason();
      return false;
    }
    for (int i = 0; i < 3; ++i) identity[i] = sqlite3_column_int64(question.Get(), i);
  }
  const auto [applicationId, version, objects] = identity;
  if (applicationId == kApplicationId) {
    if (version > kArchiveSchemaVersion) {
      error = "the archive has schema version " + std::to_string(version) +
              ", newer than this program's " + std::to_string(kArchiveSchemaVersion) +
              "; a newer version of the program reads it";
      return false;
    }
    // An older version would be upgraded here, one version at a time; 1 is the first.
  } else if (applicationId == 0 && objects == 0) {
    // A new file, or one that a writer killed before its first commit left empty.
    empty_ = true;
  } else {
    // Either another program's id, or no id although there are tables: an id of 0 with three
    // objects is somebody's database, while 0 with none is a new file.
    error = kNotAnArchive;
    return false;
  }

  if (mode == Mode::kWrite) {
    // SQLite opens a file that it may not write as read-only, even when asked for writing, so a
    // successful open does not prove that the archive can be written.
    if (sqlite3_db_readonly(db_, "main") == 1) {
      error = "the archive is read-only";
      return false;
    }
    Statement journal(db_, "PRAGMA journal_mode = WAL");
    if (!journal.Valid() || journal.Step() != SQLITE_ROW) {
      error = Reason();
      return false;
    }
    // This view ends with the statement's row, so it is compared and put into the message before
    // the reset.
    const std::string_view journalMode = Text(journal.Get(), 0);
    if (journalMode != "wal" && journalMode != "memory") {
      error = "cannot keep the archive in WAL mode (journal mode " + std::string(journalMode) + ")";
      return false;
    }
    journal.Reset();
    // In WAL mode a process killed at any moment still leaves whole transactions only.
    if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = Reason();
      return false;
    }
    // Whether this writer created the tables or found that another had just done so, they exist
    // afterwards, and the flag is cleared.
    if (empty_ && !CreateSchema(error)) return false;
    empty_ = false;
  }
  // Only a reader gets here with the flag set. There are no tables to compile against, so the
  // statements stay null and the reading methods look at the flag first. Store and ReplacePasses
  // do not, and need a store opened for writing. The flag is not looked up again later: a reader
  // sees a schema created afterwards only by opening the archive anew.
  if (empty_) return true;

  // IMMEDIATE takes the write lock at the start. Waiting for another writer then happens here,
  // under the busy timeout, and not in the middle of a transaction that has already read.
  begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
  commit_ = std::make_unique<Statement>(db_, "COMMIT");
  rollback_ = std::make_unique<Statement>(db_, "ROLLBACK");
  // A frame whose station, instant, digest and occurrence are there already is skipped without an
  // error, which is what makes storing a batch a second time harmless.
  insertFrame_ = std::make_unique<Statement>(
      db_, std::string("INSERT INTO frame (station_id, heard_ms, line_sha256, occurrence, stored, "
                       "fraction, source_id, line_number, line, label, sequence, ") +
               kValueColumns +
               ", status_bits, damaged) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
               "?12, ?13, ?14, ?15, ?16, ?17, ?18) ON CONFLICT DO NOTHING");
  readCounter_ = std::make_unique<Statement>(db_, "SELECT next_stored FROM counter");
  writeCounter_ = std::make_unique<Statement>(db_, "UPDATE counter SET next_stored = ?1");
  insertStation_ = std::make_unique<Statement>(
      db_, "INSERT INTO station (name) VALUES (?1) ON CONFLICT DO NOTHING");
  selectStation_ = std::make_unique<Statement>(db_, "SELECT id FROM station WHERE name = ?1");
  insertSource_ = std::make_unique<Statement>(
      db_, "INSERT INTO source (name) VALUES (?1) ON CONFLICT DO NOTHING");
  selectSource_ = std::make_unique<Statement>(db_, "SELECT id FROM source WHERE name = ?1");
  // EXISTS stops at a station's first frame, so listing the names does not read through the
  // frames. The inner `id` is the station's, since the frame table has no such column.
  stations_ = std::make_unique<Statement>(
      db_,
      "SELECT name FROM station WHERE EXISTS (SELECT 1 FROM frame WHERE station_id = id) "
      "ORDER BY name");
  // In the key's order, which needs no sort: the arrivals of one instant are put in the order
  // stored as they are read.
  scanStation_ = std::make_unique<Statement>(
      db_, std::string("SELECT heard_ms, fraction, label, damaged, ") + kValueColumns +
               ", stored FROM frame WHERE station_id = (SELECT id FROM station WHERE name = ?1) "
               "AND heard_ms >= ?2 ORDER BY heard_ms");
  latestBefore_ = std::make_unique<Statement>(
      db_,
      "SELECT max(heard_ms) FROM frame WHERE station_id = (SELECT id FROM station WHERE "
      "name = ?1) AND heard_ms < ?2");
  // The start is included and the end is not. A NULL for ?3 makes its condition true for every
  // station. Here SQLite sorts by itself, down to the number stored, unlike in the scans of one
  // station.
  scanRange_ = std::make_unique<Statement>(
      db_, std::string("SELECT f.heard_ms, f.fraction, f.label, f.damaged, ") + kValueColumns +
               ", s.name, src.name, f.line_number, f.line, f.status_bits FROM frame f "
               "JOIN station s ON s.id = f.station_id JOIN source src ON src.id = f.source_id "
               "WHERE f.heard_ms >= ?1 AND f.heard_ms < ?2 AND (?3 IS NULL OR s.name = ?3) "
               "ORDER BY f.heard_ms, s.name, f.stored");
  scanStationRange_ = std::make_unique<Statement>(
      db_,
      std::string("SELECT f.heard_ms, f.fraction, f.label, f.damaged, ") + kValueColumns +
          ", src.name, f.line_number, f.line, f.status_bits, f.stored FROM frame f JOIN source "
          "src ON src.id = f.source_id WHERE f.station_id = (SELECT id FROM station WHERE "
          "name = ?1) AND f.heard_ms >= ?2 AND f.heard_ms < ?3 ORDER BY f.heard_ms");
  scanStationSpan_ = std::make_unique<Statement>(
      db_, std::string("SELECT heard_ms, fraction, label, damaged, ") + kValueColumns +
               ", line, stored FROM frame WHERE station_id = (SELECT id FROM station WHERE "
               "name = ?1) AND heard_ms >= ?2 AND heard_ms < ?3 ORDER BY heard_ms");
  constexpr char kStationId[] = "(SELECT id FROM station WHERE name = ?1)";
  markDirty_ = std::make_unique<Statement>(db_, "INSERT INTO dirty VALUES (?1, ?2, ?3)");
  // Joins the marks of a station into one span that covers them all: 100 to 200 and 900 to 950
  // give 100 to 950, including the quiet time between.
  dirtySpans_ = std::make_unique<Statement>(
      db_,
      "SELECT s.name, min(d.from_ms), max(d.to_ms) FROM dirty d JOIN station s ON s.id = "
      "d.station_id GROUP BY d.station_id ORDER BY s.name");
  stationDirty_ = std::make_unique<Statement>(
      db_,
      std::string("SELECT EXISTS (SELECT 1 FROM dirty WHERE station_id = ") + kStationId + ")");
  // Finds passes that overlap the span, both ends included: a pass from 100 to 200 is found for
  // 200 to 300, but not for 201 to 300.
  cachedPasses_ = std::make_unique<Statement>(
      db_, std::string("SELECT ") + kPassColumns + " FROM pass WHERE station_id = " + kStationId +
               " AND start_ms <= ?3 AND end_ms >= ?2 ORDER BY start_ms");
  deletePasses_ =
      std::make_unique<Statement>(db_, std::string("DELETE FROM pass WHERE station_id = ") +
                                           kStationId + " AND start_ms BETWEEN ?2 AND ?3");
  // ?1 is the station's name, looked up by the subquery, and ?2 to ?27 are the 26 pass columns in
  // the order that ReplacePasses binds them.
  insertPass_ = std::make_unique<Statement>(
      db_, std::string("INSERT INTO pass (station_id, ") + kPassColumns + ") VALUES (" +
               kStationId +
               ", ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
               "?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27)");
  clearDirty_ = std::make_unique<Statement>(
      db_, std::string("DELETE FROM dirty WHERE station_id = ") + kStationId);
  // A new statement has to be added to this list too; otherwise a failure to compile it would not
  // be noticed here but at its first use.
  for (Statement* statement :
       {markDirty_.get(),    dirtySpans_.get(),       stationDirty_.get(),   cachedPasses_.get(),
        deletePasses_.get(), insertPass_.get(),       clearDirty_.get(),     begin_.get(),
        commit_.get(),       rollback_.get(),         insertFrame_.get(),    readCounter_.get(),
        writeCounter_.get(), insertStation_.get(),    selectStation_.get(),  insertSource_.get(),
        selectSource_.get(), stations_.get(),         scanStation_.get(),    latestBefore_.get(),
        scanRange_.get(),    scanStationRange_.get(), scanStationSpan_.get()}) {
    if (!statement->Valid()) {
      error = Reason();
      return false;
    }
  }
  return true;
}

// Inside one transaction that also sets the version, so that two first writers cannot both
// create it, and a kill leaves either no schema or all of it.
bool SqliteStore::CreateSchema(std::string& error) {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Reason();
    return false;
  }
  std::int64_t version = 0;
  {
    // Asked again under the write lock: what Prepare read before may be out of date by now.
    Statement question(db_, "PRAGMA user_version");
    if (question.Valid() && question.Step() == SQLITE_ROW) {
      version = sqlite3_column_int64(question.Get(), 0);
    }
  }
  const std::string create =
      std::string(kSchema) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
      "; PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) + "; COMMIT;";
  // Another writer may have created it while this one waited for the lock.
  const char* const sql = version == 0 ? create.c_str() : "COMMIT";
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Reason();
    // SQLite stops at the first command that fails, so the COMMIT at the end was not reached or
    // did not succeed. The transaction is ended here, after its message has been copied.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// Finds the id of a station's or source's name, creating the row if needed. It looks in `known`,
// the ids of committed rows, then in `added`, those met in this transaction, and only then in the
// database. A new id goes into `added` alone, because a rollback may remove its row and a
// remembered id would then point at nothing.
bool SqliteStore::NameId(Statement& insert, Statement& select,
                         std::map<std::string, std::int64_t>& known,
                         std::map<std::string, std::int64_t>& added, const std::string& name,
                         std::int64_t& id, std::string& error) {
  if (const auto it = known.find(name); it != known.end()) {
    id = it->second;
    return true;
  }
  if (const auto it = added.find(name); it != added.end()) {
    id = it->second;
    return true;
  }
  insert.BindText(1, name);
  if (!insert.Run()) {
    error = Reason();
    return false;
  }
  // Selecting after the insert gives the id whether the row is new or was there before. The id of
  // the last insert would be wrong for a name that was skipped as a duplicate.
  select.BindText(1, name);
  const int rc = select.Step();
  if (rc != SQLITE_ROW) {
    error = Reason();
    select.Reset();
    return false;
  }
  id = sqlite3_column_int64(select.Get(), 0);
  select.Reset();
  added.emplace(name, id);
  return true;
}

// Stores the whole batch or nothing. `counts` and the remembered ids change only after the commit,
// so a caller may pass a failed batch again without counting anything twice. The counts are added
// to what the caller has, not set.
bool SqliteStore::Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) {
  if (batch.empty()) return true;
  if (!begin_->Run()) {
    error = Reason();
    return false;
  }
  std::map<std::string, std::int64_t> addedStations;
  std::map<std::string, std::int64_t> addedSources;
  StoreCounts added;
  // The reason is copied before the rollback, whose own result would replace it.
  const auto fail = [&] {
    error = Reason();
    rollback_->Run();
    return false;
  };
  if (readCounter_->Step() != SQLITE_ROW) {
    readCounter_->Reset();
    return fail();
  }
  // The write lock is held from begin to commit, so no other writer can hand out the same numbers.
  std::int64_t next = sqlite3_column_int64(readCounter_->Get(), 0);
  readCounter_->Reset();

  Statement& insert = *insertFrame_;
  // The span of each station's new frames, whose passes are to be made again.
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> spans;
  for (const Arrival& arrival : batch) {
    const ArchiveRow& row = arrival.row;
    std::int64_t stationId = 0;
    std::int64_t sourceId = 0;
    if (!NameId(*insertStation_, *selectStation_, stationIds_, addedStations, row.station,
                stationId, error) ||
        !NameId(*insertSource_, *selectSource_, sourceIds_, addedSources, row.source, sourceId,
                error)) {
      // NameId has already put its reason into `error`, so only the rollback is left to do.
      rollback_->Run();
      return false;
    }
    insert.Bind(1, stationId);
    insert.Bind(2, row.heard.Milliseconds());
    insert.BindBlob(3, arrival.digest.data(), arrival.digest.size());
    insert.Bind(4, static_cast<std::int64_t>(arrival.occurrence));
    // Counts up for skipped frames too, so there may be gaps, but the order holds: with 10 as the
    // next number and the second of three frames already kept, the new ones get 10 and 12, and the
    // counter goes to 13.
    insert.Bind(5, next++);
    insert.Bind(6, std::int64_t{row.heard.HasFraction()});
    insert.Bind(7, sourceId);
    insert.Bind(8, static_cast<std::int64_t>(row.lineNumber));
    insert.BindBlob(9, row.line.data(), row.line.size());
    insert.BindBlob(10, row.label.data(), row.label.size());
    if (row.sequence) {
      insert.Bind(11, std::int64_t{*row.sequence});
    } else {
      insert.BindNull(11);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
      // The channels follow the sequence: channel 0 goes to ?12 and channel 4 to ?16, just before
      // the status bits.
      insert.Bind(12 + ch, static_cast<double>(row.values[static_cast<std::size_t>(ch)]));
    }
    insert.BindBlob(17, row.statusBits.data(), row.statusBits.size());
    insert.Bind(18, std::int64_t{row.damaged});
    if (!insert.Run()) return fail();
    // Tells whether the insert just run added a row: 1 for a new frame, 0 for one skipped by its
    // key. No other statement may run in between.
    if (sqlite3_changes(db_) > 0) {
      ++added.stored;
      const std::int64_t ms = row.heard.Milliseconds();
      // The first new frame of a station opens its span and later ones widen it: 500, 200 and 900
      // give 500 to 500, then 200 to 500, then 200 to 900. Skipped frames do not count, so a batch
      // that was kept already marks nothing.
      auto [span, first] = spans.try_emplace(stationId, ms, ms);
      if (!first) {
        span->second.first = std::min(span->second.first, ms);
        span->second.second = std::max(span->second.second, ms);
      }
    } else {
      ++added.alreadyKept;
    }
  }
  // Marked in the same transaction as the frames, so that new frames are never committed without
  // the mark that has their passes made again, even if the program ends right after.
  for (const auto& [stationId, span] : spans) {
    markDirty_->Bind(1, stationId);
    markDirty_->Bind(2, span.first);
    markDirty_->Bind(3, span.second);
    if (!markDirty_->Run()) return fail();
  }
  writeCounter_->Bind(1, next);
  if (!writeCounter_->Run() || !commit_->Run()) return fail();
  // Only now are the rows certain to stay, and their ids can serve later batches without a query.
  stationIds_.merge(addedStations);
  sourceIds_.merge(addedSources);
  counts.stored += added.stored;
  counts.alreadyKept += added.alreadyKept;
  return true;
}

bool SqliteStore::Stations(std::vector<std::string>& names, std::string& error) {
  names.clear();
  // An archive without a schema answers like one without frames: success and an empty list.
  if (empty_) return true;
  int rc;
  while ((rc = stations_->Step()) == SQLITE_ROW) names.emplace_back(Text(stations_->Get(), 0));
  stations_->Reset();
  if (rc != SQLITE_DONE) {
    error = Reason();
    return false;
  }
  return true;
}

namespace {

// The columns every scan starts with: heard_ms, fraction, label, damaged, the five values.
void ReadFrame(sqlite3_stmt* row, StoredFrame& frame) {
  frame.heard = HeardTime::At(sqlite3_column_int64(row, 0), true, sqlite3_column_int(row, 1) != 0);
  // Text of the current row only, which is why ScanStation copies it for the frames it holds back.
  frame.label = Text(row, 2);
  frame.damaged = sqlite3_column_int(row, 3) != 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    frame.values[static_cast<std::size_t>(ch)] =
        static_cast<float>(sqlite3_column_double(row, 4 + ch));
  }
}

}  // namespace

// Hands a station's frames to `each` by instant, and within one instant in the order stored. Rows
// come sorted by instant only, so it collects one instant, sorts it and hands it over when the
// next begins. For rows (10 ms, number 7), (10, 3) and (20, 5) the visitor gets 3 and 7 once 20 is
// read, and 5 at the end. The frames carry no source, line or status bits.
bool SqliteStore::ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                              const FrameVisitor& each, std::string& error) {
  if (empty_) return true;
  Statement& scan = *scanStation_;
  scan.BindText(1, station);
  // Without a start, the smallest 64-bit value lets every instant through.
  scan.Bind(2, fromMs.value_or(INT64_MIN));
  // The arrivals of the instant being read, with their labels, until the next instant comes.
  struct Held {
    StoredFrame frame;
    std::string label;
    std::int64_t stored = 0;
  };
  std::vector<Held> instant;
  bool going = true;
  const auto handOver = [&] {
    if (instant.size() > 1) {
      std::sort(instant.begin(), instant.end(),
                [](const Held& a, const Held& b) { return a.stored < b.stored; });
    }
    for (Held& held : instant) {
      // Pointed at the held copy only now: sorting and the vector's growth move the strings, and
      // the bytes of a short string move along with it.
      held.frame.label = held.label;
      // Once the visitor has returned false it is not called again, not even for the rest of the
      // same instant.
      if (going && !each(held.frame)) going = false;
    }
    instant.clear();
  };
  int rc;
  while (going && (rc = scan.Step()) == SQLITE_ROW) {
    Held held;
    held.frame.station = station;
    ReadFrame(scan.Get(), held.frame);
    held.label = held.frame.label;
    held.stored = sqlite3_column_int64(scan.Get(), 9);
    // Frames that differ only in whether they have a fraction still belong to one instant, as only
    // the milliseconds are compared.
    if (!instant.empty() &&
        instant.front().frame.heard.Milliseconds() != held.frame.heard.Milliseconds()) {
      handOver();
    }
    instant.push_back(std::move(held));
  }
  // A stop by the visitor is no error, though the last step gave a row.
  if (!going) rc = SQLITE_DONE;
  scan.Reset();
  // After an error the instant being collected is not handed over, as some of its arrivals may not
  // have been read.
  if (rc != SQLITE_DONE) {
    error = Reason();
    return false;
  }
  // The last instant has no next one to set it off. After a stop by the visitor this calls nobody.
  handOver();
  return true;
}

bool SqliteStore::LatestBefore(const std::string& station, std::int64_t beforeMs,
                               std::optional<std::int64_t>& latest, std::string& error) {
  latest.reset();
  if (empty_) return true;
  latestBefore_->BindText(1, station);
  latestBefore_->Bind(2, beforeMs);
  const int rc = latestBefore_->Step();
  // max() gives one row even when no frame matches, and that row holds NULL. So `latest` stays
  // empty and the call succeeds, while anything but a row is an error.
  if (rc == SQLITE_ROW && sqlite3_column_type(latestBefore_->Get(), 0) != SQLITE_NULL) {
    latest = sqlite3_column_int64(latestBefore_->Get(), 0);
  }
  latestBefore_->Reset();
  if (rc != SQLITE_ROW) {
    error = Reason();
    return false;
  }
  return true;
}

// The loop shared by the scans that pass rows straight on. The caller binds the parameters first,
// and the reset here clears them. Since each scan has a single statement, `take` must not start
// the same scan on this store again: that would disturb the one in progress.
bool SqliteStore::StepRows(Statement& scan, const std::function<bool(sqlite3_stmt*)>& take,
                           std::string& error) {
  int rc;
  while ((rc = scan.Step()) == SQLITE_ROW) {
    if (!take(scan.Get())) {
      // Stopping early counts as success, just as reaching the last row does.
      rc = SQLITE_DONE;
      break;
    }
  }
  scan.Reset();
  if (rc != SQLITE_DONE) {
    error = Reason();
    return false;
  }
  return true;
}

bool SqliteStore::ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                            const FrameVisitor& each, std::string& error) {
  if (empty_) return true;
  Statement& scan = *scanRange_;
  scan.Bind(1, range.fromMs.value_or(INT64_MIN));
  // The end itself is left out: a range of 1000 to 2000 takes a frame at 1999 but not one at 2000,
  // so ranges that follow each other share no frame.
  scan.Bind(2, range.toMs.value_or(INT64_MAX));
  if (station) {
    scan.BindText(3, *station);
  } else {
    scan.BindNull(3);
  }
  // One object is filled again for each row, so a visitor that wants to keep a frame's text beyond
  // its call has to copy it.
  StoredFrame frame;
  return StepRows(
      scan,
      [&](sqlite3_stmt* row) {
        ReadFrame(row, frame);
        // ReadFrame has taken columns 0 to 8, and the scan's own columns start at 9. Their numbers
        // differ from scan to scan and must follow each SELECT.
        frame.station = Text(row, 9);
        frame.source = Text(row, 10);
        frame.lineNumber = static_cast<std::uint64_t>(sqlite3_column_int64(row, 11));
        frame.line = Text(row, 12);
        frame.statusBits = Text(row, 13);
        return each(frame);
      },
      error);
}

bool SqliteStore::ScanStationRange(const std::string& station, const TimeRange& range,
                                   const FrameVisitor& each, std::string& error) {
  if (empty_) return true;
  Statement& scan = *scanStationRange_;
  scan.BindText(1, station);
  scan.Bind(2, range.fromMs.value_or(INT64_MIN));
  scan.Bind(3, range.toMs.value_or(INT64_MAX));
  StoredFrame frame;
  frame.station = station;
  return StepRows(
      scan,
      [&](sqlite3_stmt* row) {
        ReadFrame(row, frame);
        frame.source = Text(row, 9);
        frame.lineNumber = static_cast<std::uint64_t>(sqlite3_column_int64(row, 10));
        frame.line = Text(row, 11);
        frame.statusBits = Text(row, 12);
        // Rows of one instant come in no set order here, unlike in ScanStation. The number is
        // passed on so that the visitor can sort them.
        frame.stored = sqlite3_column_int64(row, 13);
        return each(frame);
      },
      error);
}

bool SqliteStore::ScanStationSpan(const std::string& station, const TimeRange& range, bool details,
                                  const FrameVisitor& each, std::string& error) {
  // The lighter query below does without the source, line number and status bits, which saves a
  // join for callers that need only the figures and the line itself.
  if (details) return ScanStationRange(station, range, each, error);
  if (empty_) return true;
  Statement& scan = *scanStationSpan_;
  scan.BindText(1, station);
  scan.Bind(2, range.fromMs.value_or(INT64_MIN));
  scan.Bind(3, range.toMs.value_or(INT64_MAX));
  StoredFrame frame;
  frame.station = station;
  return StepRows(
      scan,
      [&](sqlite3_stmt* row) {
        ReadFrame(row, frame);
        frame.line = Text(row, 9);
        frame.stored = sqlite3_column_int64(row, 10);
        return each(frame);
      },
      error);
}

bool SqliteStore::BeginWrite(std::string& error) {
  // An empty archive has no transaction to begin, and EndWrite makes the same check, so the two
  // stay a pair.
  if (empty_ || begin_->Run()) return true;
  error = Reason();
  return false;
}

bool SqliteStore::EndWrite(bool commit, std::string& error) {
  if (empty_) return true;
  if (!commit) return rollback_->Run();
  if (commit_->Run()) return true;
  error = Reason();
  // A commit that failed may leave the transaction open, and the next BEGIN would then be refused.
  rollback_->Run();
  return false;
}

bool SqliteStore::DirtySpans(std::vector<DirtySpan>& spans, std::string& error) {
  spans.clear();
  if (empty_) return true;
  int rc;
  while ((rc = dirtySpans_->Step()) == SQLITE_ROW) {
    sqlite3_stmt* row = dirtySpans_->Get();
    // The name is copied, since the row's text is gone after the next step.
    spans.push_back(
        {std::string(Text(row, 0)), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2)});
  }
  dirtySpans_->Reset();
  if (rc == SQLITE_DONE) return true;
  error = Reason();
  return false;
}

bool SqliteStore::StationDirty(const std::string& station, bool& dirty, std::string& error) {
  dirty = false;
  if (empty_) return true;
  stationDirty_->BindText(1, station);
  const int rc = stationDirty_->Step();
  // EXISTS gives one row with 0 or 1, also for an unknown station, whose id is NULL and matches no
  // mark. No row therefore means an error.
  if (rc == SQLITE_ROW) dirty = sqlite3_column_int(stationDirty_->Get(), 0) != 0;
  stationDirty_->Reset();
  if (rc == SQLITE_ROW) return true;
  error = Reason();
  return false;
}

// Reads the passes that overlap the span, in the order of their start, replacing what `passes`
// held. After a failure it may hold the part read so far, so the result has to be checked first.
bool SqliteStore::CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                               std::vector<PassFigures>& passes, std::string& error) {
  passes.clear();
  if (empty_) return true;
  Statement& query = *cachedPasses_;
  query.BindText(1, station);
  query.Bind(2, fromMs);
  query.Bind(3, toMs);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    sqlite3_stmt* row = query.Get();
    PassFigures& pass = passes.emplace_back();
    pass.station = station;
    pass.first = HeardTime::At(sqlite3_column_int64(row, 0), true, sqlite3_column_int(row, 1));
    pass.last = HeardTime::At(sqlite3_column_int64(row, 2), true, sqlite3_column_int(row, 3));
    // In the order of columns 4 to 9. Each column is read at the number of its parameter in
    // ReplacePasses less 2, so ?6 there is column 4 here, and a change to one method needs the
    // same change in the other.
    std::uint64_t* const counts[] = {&pass.heard,      &pass.missed,      &pass.repeated,
                                     &pass.outOfOrder, &pass.notNumbered, &pass.damaged};
    for (int i = 0; i < 6; ++i) {
      *counts[i] = static_cast<std::uint64_t>(sqlite3_column_int64(row, 4 + i));
    }
    // NULL leaves the loss unset, which is not the same as a loss of 0.
    if (sqlite3_column_type(row, 10) != SQLITE_NULL) {
      pass.lossTenthsPercent = static_cast<std::uint64_t>(sqlite3_column_int64(row, 10));
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
      ChannelFigures& figures = pass.channels[static_cast<std::size_t>(ch)];
      // Three columns for each channel: channel 2 has its minimum in 17, its maximum in 18 and its
      // sum in 19. The sum stays a double, so nothing is rounded away.
      figures.min = static_cast<float>(sqlite3_column_double(row, 11 + 3 * ch));
      figures.max = static_cast<float>(sqlite3_column_double(row, 12 + 3 * ch));
      figures.sum = sqlite3_column_double(row, 13 + 3 * ch);
    }
  }
  query.Reset();
  if (rc == SQLITE_DONE) return true;
  error = Reason();
  return false;
}

// Puts new passes in place of the station's old ones and clears its marks. It opens no
// transaction, so it belongs between BeginWrite and EndWrite, and a false result calls for a
// rollback. It clears all the station's marks, not just those inside the span, so the passes given
// must take in every dirty span, read within the same transaction.
bool SqliteStore::ReplacePasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                                const std::vector<PassFigures>& passes, std::string& error) {
  // Old passes are chosen by their start, both ends included. One that begins before fromMs stays
  // even if it reaches into the span, so fromMs must not be later than the start of the first pass
  // to be replaced.
  deletePasses_->BindText(1, station);
  deletePasses_->Bind(2, fromMs);
  deletePasses_->Bind(3, toMs);
  if (!deletePasses_->Run()) {
    error = Reason();
    return false;
  }
  Statement& insert = *insertPass_;
  for (const PassFigures& pass : passes) {
    insert.BindText(1, station);
    insert.Bind(2, pass.first.Milliseconds());
    insert.Bind(3, std::int64_t{pass.first.HasFraction()});
    insert.Bind(4, pass.last.Milliseconds());
    insert.Bind(5, std::int64_t{pass.last.HasFraction()});
    const std::uint64_t counts[] = {pass.heard,      pass.missed,      pass.repeated,
                                    pass.outOfOrder, pass.notNumbered, pass.damaged};
    for (int i = 0; i < 6; ++i) insert.Bind(6 + i, static_cast<std::int64_t>(counts[i]));
    if (pass.lossTenthsPercent) {
      insert.Bind(12, static_cast<std::int64_t>(*pass.lossTenthsPercent));
    } else {
      insert.BindNull(12);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
      const ChannelFigures& figures = pass.channels[static_cast<std::size_t>(ch)];
      // Channel 0 takes ?13 to ?15 and channel 4 takes ?25 to ?27, the last ones.
      insert.Bind(13 + 3 * ch, static_cast<double>(figures.min));
      insert.Bind(14 + 3 * ch, static_cast<double>(figures.max));
      insert.Bind(15 + 3 * ch, figures.sum);
    }
    // A start that the station already has breaks the primary key and fails the call, so the new
    // passes must all start at different instants.
    if (!insert.Run()) {
      error = Reason();
      return false;
    }
  }
  // Comes last, but counts only with the caller's commit: after a rollback the marks are still
  // there and the passes are made again later.
  clearDirty_->BindText(1, station);
  if (!clearDirty_->Run()) {
    error = Reason();
    return false;
  }
  return true;
}

}  // namespace vesk
