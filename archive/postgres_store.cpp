/*
 * Keeps an archive's frames and passes in a PostgreSQL database through libpq. Open refuses a URI
 * that holds a password, connects, and has Prepare create or check the schema. Store copies a
 * batch into a temporary table, moves the new rows into vesk_frame and marks the touched spans in
 * vesk_dirty, all in one transaction. Passes are made again between BeginWrite and EndWrite:
 * DirtySpans tells what to redo, and ReplacePasses writes the result and deletes the marks.
 * Results come in binary form, so the reading code depends on each column's position and type.
 */
#include "archive/postgres_store.h"

#include <endian.h>
#include <libpq-fe.h>

#include <bit>
#include <charconv>
#include <climits>
#include <cstring>
#include <set>

#include "archive/archive_columns.h"

namespace vesk {
namespace {

// The advisory locks: one taken by a writer creating the schema, so that two first writers
// cannot race, and one held while a writer makes passes again, so that two writers never
// replace the same station's passes from different states of its frames.
constexpr std::int64_t kSchemaLock = 0x5645534B0001;
// Programs exclude each other only while they use the same key, so a changed value would let an
// older and a newer program make passes at the same time.
constexpr std::int64_t kPassesLock = 0x5645534B0002;
// Rows a scan fetches from its cursor at a time: few at first, for a scan that stops at its
// first row, then many.
constexpr int kFirstFetchRows = 100;
// Also the page size of ScanStationSpan, which takes a page with fewer rows than this for the last
// one.
constexpr int kFetchRows = 20000;
// A batch that meets another writer's batch in a deadlock is tried again this often.
constexpr int kStoreTries = 3;

// The ids of PostgreSQL's built-in types, which are the same on every server. They go out with
// each parameter, so the server does not have to infer its type.
constexpr Oid kInt8 = 20;
constexpr Oid kInt4 = 23;
constexpr Oid kBytea = 17;
constexpr Oid kBool = 16;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;

// std::to_chars without a precision writes the fewest digits that read back as the same value,
// whatever the locale: 0.1f becomes "0.1". The buffer holds the longest such form of a float or a
// double, so the error code is not looked at.
template <typename Number>
std::string Shortest(Number value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Holds several statements, which Prepare sends as one string inside its transaction. Names and
// text are bytea, so bytes that are not valid in the database's encoding are kept as they came,
// and ORDER BY on a name gives the order that comparing std::string gives.
constexpr char kSchema[] = R"(
CREATE TABLE vesk_meta (schema_version integer NOT NULL);
CREATE TABLE vesk_station (id bigserial PRIMARY KEY, name bytea NOT NULL UNIQUE);
CREATE TABLE vesk_source (id bigserial PRIMARY KEY, name bytea NOT NULL UNIQUE);
-- The arrivals of one instant keep the order stored.
CREATE SEQUENCE vesk_stored;
-- Every frame as it arrived, once: the key is the station, the instant, the line's SHA-256
-- digest and the arrival's number among identical ones of its run. The line itself is kept
-- beside it, since an index cannot hold a line of any length.
CREATE TABLE vesk_frame (
  station_id bigint NOT NULL REFERENCES vesk_station (id),
  heard_ms bigint NOT NULL,
  line_sha256 bytea NOT NULL,
  occurrence integer NOT NULL,
  stored bigint NOT NULL DEFAULT nextval('vesk_stored'),
  fraction boolean NOT NULL,
  source_id bigint NOT NULL REFERENCES vesk_source (id),
  line_number bigint NOT NULL,
  line bytea NOT NULL,
  label bytea NOT NULL,
  sequence integer,
  bus_voltage real NOT NULL,
  solar_current real NOT NULL,
  battery_current real NOT NULL,
  load_current real NOT NULL,
  tx_temp real NOT NULL,
  status_bits bytea NOT NULL,
  damaged boolean NOT NULL,
  PRIMARY KEY (station_id, heard_ms, line_sha256, occurrence)
);
-- Each station's passes at the usual gap, made by the program from the frames, and the spans
-- whose passes are to be made again.
CREATE TABLE vesk_pass (
  station_id bigint NOT NULL REFERENCES vesk_station (id),
  start_ms bigint NOT NULL,
  start_fraction boolean NOT NULL,
  end_ms bigint NOT NULL,
  end_fraction boolean NOT NULL,
  heard bigint NOT NULL,
  missed bigint NOT NULL,
  repeated bigint NOT NULL,
  out_of_order bigint NOT NULL,
  not_numbered bigint NOT NULL,
  damaged bigint NOT NULL,
  loss_tenths bigint,
  bus_voltage_min real, bus_voltage_max real, bus_voltage_sum double precision,
  solar_current_min real, solar_current_max real, solar_current_sum double precision,
  battery_current_min real, battery_current_max real, battery_current_sum double precision,
  load_current_min real, load_current_max real, load_current_sum double precision,
  tx_temp_min real, tx_temp_max real, tx_temp_sum double precision,
  PRIMARY KEY (station_id, start_ms)
);
CREATE TABLE vesk_dirty (
  id bigserial PRIMARY KEY,
  station_id bigint NOT NULL REFERENCES vesk_station (id),
  from_ms bigint NOT NULL,
  to_ms bigint NOT NULL
);
)";

// A batch is copied here first, then moved into the frames by one statement that skips the
// arrivals already kept.
constexpr char kIncoming[] = R"(
CREATE TEMPORARY TABLE IF NOT EXISTS vesk_incoming (
  ord bigint, station_id bigint, heard_ms bigint, line_sha256 bytea, occurrence integer,
  fraction boolean, source_id bigint, line_number bigint, line bytea, label bytea,
  sequence integer, bus_voltage real, solar_current real, battery_current real,
  load_current real, tx_temp real, status_bits bytea, damaged boolean
) ON COMMIT DELETE ROWS
)";

// The seventeen columns that vesk_incoming and vesk_frame share, in the order in which Store
// writes a row's fields after ord. The column `stored` is left out, so its default draws the next
// number of the sequence for a row being inserted.
constexpr char kFrameColumns[] =
    "station_id, heard_ms, line_sha256, occurrence, fraction, source_id, line_number, line, "
    "label, sequence, bus_voltage, solar_current, battery_current, load_current, tx_temp, "
    "status_bits, damaged";

// Needs the station's name as the statement's first parameter. For a name that is not kept it
// yields NULL, and a comparison with NULL matches no row, so an unknown station reads as one
// without frames and not as an error.
constexpr char kStationId[] = "(SELECT id FROM vesk_station WHERE name = $1)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// libpq ends its messages with a newline, which is cut so that the text can stand inside a
// sentence. A null or blank message is replaced, so the result is never empty.
std::string Trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "the database server gave no reason" : text;
}

// Values of a result in binary form, as the server sends them: big-endian.
std::int64_t Int8(const PGresult* r, int row, int col) {
  // Copied with memcpy, since the bytes of a result are plain characters and not a std::uint64_t
  // object. The column must be an eight-byte one and not NULL: the length is not checked here.
  std::uint64_t bits;
  std::memcpy(&bits, PQgetvalue(r, row, col), sizeof bits);
  return static_cast<std::int64_t>(be64toh(bits));
}
std::int32_t Int4(const PGresult* r, int row, int col) {
  std::uint32_t bits;
  std::memcpy(&bits, PQgetvalue(r, row, col), sizeof bits);
  return static_cast<std::int32_t>(be32toh(bits));
}
// The server sends a real as the four bytes of its bit pattern, most significant first, so Int4
// does the byte swap and the bits are then taken as a float.
float Float4(const PGresult* r, int row, int col) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(Int4(r, row, col)));
}
double Float8(const PGresult* r, int row, int col) {
  return std::bit_cast<double>(Int8(r, row, col));
}
bool Bool(const PGresult* r, int row, int col) { return PQgetvalue(r, row, col)[0] != 0; }
// The view points into the result's own memory and ends when the PGresult is cleared. Text that
// has to last longer must be copied.
std::string_view Bytes(const PGresult* r, int row, int col) {
  return {PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col))};
}
bool Null(const PGresult* r, int row, int col) { return PQgetisnull(r, row, col) != 0; }

// The rows of COPY's binary form.
class CopyRows {
 public:
  // The format's signature with its flags and an empty header extension. The size is given because
  // the text holds zero bytes, at which append would otherwise stop.
  CopyRows() { bytes_.append("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19); }
  // Starts a row. Exactly `count` values must follow, since nothing in the format marks where a
  // row ends.
  void Fields(std::uint16_t count) { Put16(count); }
  // A value is its length as 32 bits and then its bytes, both big-endian: the number 1 becomes 00
  // 00 00 08, seven zero bytes and 01.
  void Int8(std::int64_t value) {
    Put32(8);
    const std::uint64_t bits = htobe64(static_cast<std::uint64_t>(value));
    bytes_.append(reinterpret_cast<const char*>(&bits), 8);
  }
  void Int4(std::int32_t value) {
    Put32(4);
    Put32(static_cast<std::uint32_t>(value));
  }
  void Float4(float value) {
    Put32(4);
    Put32(std::bit_cast<std::uint32_t>(value));
  }
  void Bool(bool value) {
    Put32(1);
    bytes_.push_back(value ? '\1' : '\0');
  }
  void Bytes(const void* data, std::size_t size) {
    Put32(static_cast<std::uint32_t>(size));
    bytes_.append(static_cast<const char*>(data), size);
  }
  // A length of -1 with no bytes after it means NULL. Bytes with size 0 is something else: an
  // empty value.
  void Null() { Put32(0xFFFFFFFF); }
  // Puts a field count of -1, the format's trailer, where the next row would start. It is appended
  // at each call, so this is to be called once, after the last row.
  const std::string& End() {
    Put16(0xFFFF);
    return bytes_;
  }

 private:
  void Put16(std::uint16_t value) {
    const std::uint16_t bits = htobe16(value);
    bytes_.append(reinterpret_cast<const char*>(&bits), 2);
  }
  void Put32(std::uint32_t value) {
    const std::uint32_t bits = htobe32(value);
    bytes_.append(reinterpret_cast<const char*>(&bits), 4);
  }
  std::string bytes_;
};

// Put in place of libpq's default, which prints notices to standard error.
void IgnoreNotice(void*, const char*) {}

// Statements with and without rows succeed with different statuses. PGRES_COPY_IN does not count,
// so Store tests for it itself. A null result counts as failed, since PQresultStatus reports a
// fatal error for it.
bool Ok(const Result& result) {
  const ExecStatusType status = PQresultStatus(result.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

// The caller owns the connection and must give it to PQfinish even when connecting failed. Null
// means that there was no memory for it.
pg_conn* ConnectToServer(const std::string& uri) {
  // Keywords are read in order and the last value of one wins, so the URI's own
  // connect_timeout, expanded from "dbname", outweighs the default before it.
  const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* const values[] = {"10", uri.c_str(), nullptr};
  // The last argument lets libpq expand a connection string given as "dbname"; with 0 the whole
  // URI would be taken for the name of a database.
  return PQconnectdbParams(keywords, values, 1);
}

std::optional<std::string> ConnectionUriProblem(const std::string& uri) {
  // Only parses, without connecting. The options list the keywords libpq knows, with a null value
  // for those the URI does not set. The environment and ~/.pgpass are not read here, so a password
  // is found only when the URI itself holds it.
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &message);
  if (!options) {
    // The message belongs to the caller. Trimmed copies its text, so it can be freed before the
    // reason is returned.
    std::string reason = message ? Trimmed(message) : "the connection URI does not parse";
    PQfreemem(message);
    return "the connection URI does not parse: " + reason;
  }
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    if (std::strcmp(option->keyword, "password") == 0 && option->val && option->val[0] != '\0') {
      password = true;
    }
  }
  PQconninfoFree(options);
  if (password) {
    return "the connection URI holds a password; keep it in ~/.pgpass or the file PGPASSFILE "
           "names";
  }
  return std::nullopt;
}

// One statement's parameters, bound by number: integers as text, bytes as binary, so that
// no value from input ever becomes part of the SQL.
class PostgresStore::Query {
 public:
  explicit Query(std::string sql) : sql_(std::move(sql)) {}

  Query& Int(std::int64_t value) { return Add(std::to_string(value), kInt8, 0); }
  Query& Int4(std::int64_t value) { return Add(std::to_string(value), kInt4, 0); }
  Query& Bytes(std::string_view bytes) { return Add(std::string(bytes), kBytea, 1); }
  Query& Bool(bool value) { return Add(value ? "t" : "f", kBool, 0); }
  // Exact in text: the shortest form that reads back as the same float or double.
  Query& Float(float value) { return Add(Shortest(value), kFloat4, 0); }
  Query& Double(double value) { return Add(Shortest(value), kFloat8, 0); }
  // The empty value keeps the four vectors the same length; its flag makes Run send a null
  // pointer, which libpq takes for NULL. The type still has to be the one the SQL expects.
  Query& Null(Oid type) {
    Add({}, type, 0);
    nulls_.back() = true;
    return *this;
  }

  // Runs the statement (with `prefix` before its SQL), the rows in binary form.
  Result Run(pg_conn* conn, const std::string& prefix = {}) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values.push_back(nulls_[i] ? nullptr : values_[i].data());
      // libpq uses the length of a binary parameter only. One sent as text ends at its zero byte,
      // which data() provides.
      lengths.push_back(static_cast<int>(values_[i].size()));
    }
    const std::string sql = prefix + sql_;
    // The final 1 asks for the rows in binary form, which Int8, Float4 and the other readers need.
    // The pointers in `values` lead into values_, which does not change during the call.
    return Result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), types_.data(),
                               values.data(), lengths.data(), formats_.data(), 1),
                  &PQclear);
  }
  // Runs the statement prepared as `name` (once per connection, from this SQL and these
  // parameters' types), which spares planning it at every call.
  Result RunPrepared(pg_conn* conn, const char* name, bool& prepared) const {
    // `prepared` is the caller's flag for this name on this connection. It is set once the server
    // has accepted the statement, so a preparation that failed is tried again at the next call.
    if (!prepared) {
      const Result made(
          PQprepare(conn, name, sql_.c_str(), static_cast<int>(types_.size()), types_.data()),
          &PQclear);
      // Null tells the caller that preparing failed. The failed result is cleared here, so the
      // reason has to be read from the connection.
      if (!Ok(made)) return Result(nullptr, &PQclear);
      prepared = true;
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values.push_back(nulls_[i] ? nullptr : values_[i].data());
      lengths.push_back(static_cast<int>(values_[i].size()));
    }
    return Result(PQexecPrepared(conn, name, static_cast<int>(values.size()), values.data(),
                                 lengths.data(), formats_.data(), 1),
                  &PQclear);
  }

 private:
  // Entry i of the four vectors describes parameter $(i + 1), so the order of the calls must
  // follow the numbers in the SQL.
  Query& Add(std::string value, Oid type, int format) {
    values_.push_back(std::move(value));
    types_.push_back(type);
    formats_.push_back(format);
    nulls_.push_back(false);
    return *this;
  }

  std::string sql_;
  std::vector<std::string> values_;
  std::vector<Oid> types_;
  std::vector<int> formats_;
  std::vector<bool> nulls_;
};

PostgresStore::PostgresStore(pg_conn* conn) : conn_(conn) {}

// PQfinish accepts a null connection and one that never came up, so a store that Open gives up on
// is closed here too.
PostgresStore::~PostgresStore() { PQfinish(conn_); }

// To be read before another command, such as ROLLBACK, is sent, because that replaces the
// connection's message.
std::string PostgresStore::Reason() const { return Trimmed(PQerrorMessage(conn_)); }

// This is libpq's own record and asks the server nothing, so a lost link shows only after a
// command has failed on it.
bool PostgresStore::Connected() const { return PQstatus(conn_) == CONNECTION_OK; }

std::unique_ptr<PostgresStore> PostgresStore::Open(const std::string& uri, Mode mode,
                                                   std::string& error) {
  if (const auto problem = ConnectionUriProblem(uri)) {
    error = *problem;
    return nullptr;
  }
  // The store owns the connection from here on, so each early return below closes it.
  std::unique_ptr<PostgresStore> store(new PostgresStore(ConnectToServer(uri)));
  if (!store->conn_) {
    error = "out of memory";
    return nullptr;
  }
  if (!store->Connected()) {
    error = store->Reason();
    return nullptr;
  }
  // The server's notices (a table that exists already) are no concern of the user's.
  PQsetNoticeProcessor(store->conn_, IgnoreNotice, nullptr);
  if (!store->Prepare(mode, error)) return nullptr;
  store->uri_ = uri;
  return store;
}

// Opens connections up to `index` when first asked and keeps them, so the same index later gives
// the same reader. When one cannot be opened the result is null and the reason is dropped;
// SpanReader then makes do with those it has. The store stays the owner, so the pointers end with
// it. A further reader sees committed rows, not those of a write still open on this connection.
ArchiveStore* PostgresStore::FurtherReader(std::size_t index) {
  while (further_.size() <= index) {
    std::string error;
    std::unique_ptr<ArchiveStore> more = Open(uri_, Mode::kRead, error);
    if (!more) return nullptr;
    further_.push_back(std::move(more));
  }
  return further_[index].get();
}

// For fixed SQL without parameters. PQexec accepts several statements in one string, which kSchema
// needs and PQexecParams refuses.
bool PostgresStore::Command(const char* sql, std::string& error) {
  const Result result(PQexec(conn_, sql), &PQclear);
  if (Ok(result)) return true;
  error = Trimmed(PQresultErrorMessage(result.get()));
  return false;
}

bool PostgresStore::Prepare(Mode mode, std::string& error) {
  // Has three outcomes: false with a reason, true with `found` empty when there is no vesk_meta,
  // and true with the version. to_regclass gives NULL for a missing table, where selecting from it
  // would fail and abort the writer's transaction.
  const auto version = [&](std::optional<int>& found) {
    found.reset();
    const Result exists(PQexecParams(conn_, "SELECT to_regclass('vesk_meta') IS NOT NULL", 0,
                                     nullptr, nullptr, nullptr, nullptr, 1),
                        &PQclear);
    if (!Ok(exists)) {
      error = Trimmed(PQresultErrorMessage(exists.get()));
      return false;
    }
    if (!Bool(exists.get(), 0, 0)) return true;
    const Result row(PQexecParams(conn_, "SELECT max(schema_version) FROM vesk_meta", 0, nullptr,
                                  nullptr, nullptr, nullptr, 1),
                     &PQclear);
    // max over an empty table is one row holding NULL, so a vesk_meta without a version is refused
    // and not taken for an archive yet to be created.
    if (!Ok(row) || PQntuples(row.get()) != 1 || Null(row.get(), 0, 0)) {
      error = "not a VESK archive";
      return false;
    }
    found = Int4(row.get(), 0, 0);
    return true;
  };

  std::optional<int> schema;
  if (mode == Mode::kWrite) {
    // Inside one transaction holding the lock, so that two first writers cannot both create
    // it and a failure leaves either no schema or all of it.
    if (!Command("BEGIN", error)) return false;
    Query lock("SELECT pg_advisory_xact_lock($1)");
    lock.Int(kSchemaLock);
    // The schema is looked for after the lock is held: a second first writer waits at the lock
    // until the first one's transaction ends, then finds the tables and creates nothing.
    bool done = Ok(lock.Run(conn_)) && version(schema);
    if (done && !schema) {
      Query mark("INSERT INTO vesk_meta VALUES ($1)");
      mark.Int4(kArchiveSchemaVersion);
      done = Command(kSchema, error) && Ok(mark.Run(conn_));
      schema = kArchiveSchemaVersion;
    }
    if (!done || !Command("COMMIT", error)) {
      // A failure of the lock or of the version's insert has set no reason yet. It is read before
      // the ROLLBACK, which would replace it.
      if (error.empty()) error = Reason();
      std::string ignored;
      Command("ROLLBACK", ignored);
      return false;
    }
    // A temporary table is visible to its own connection alone, so the batches of two writers
    // never mix, and each commit empties it for the next batch.
    if (!Command(kIncoming, error)) return false;
  } else if (!version(schema)) {
    return false;
  }
  // Only a reader can get here without a schema, since a writer has just created it.
  if (!schema) {
    error = "no such archive";
    return false;
  }
  if (*schema > kArchiveSchemaVersion) {
    error = "the archive has schema version " + std::to_string(*schema) +
            ", newer than this program's " + std::to_string(kArchiveSchemaVersion) +
            "; a newer version of the program reads it";
    return false;
  }
  // An older version would be upgraded here, one version at a time; 1 is the first.
  return true;
}

bool PostgresStore::NameIds(const char* table, std::map<std::string, std::int64_t>& known,
                            std::span<const Arrival> batch, bool station, std::string& error) {
  // The set sends each new name once, and in sorted order, so two writers with the same new names
  // insert them in the same order and one waits for the other. `table` becomes part of the SQL and
  // must be a fixed name.
  std::set<std::string_view> names;
  for (const Arrival& arrival : batch) {
    const std::string& name = station ? arrival.row.station : arrival.row.source;
    if (!known.contains(name)) names.insert(name);
  }
  const std::string insert =
      std::string("INSERT INTO ") + table + " (name) VALUES ($1) ON CONFLICT DO NOTHING";
  // An insert that meets an existing name returns no row, so the id is read by a statement of its
  // own. If another writer is adding the same name, the insert waits for that transaction to end,
  // and at the default isolation level the select then sees the row.
  const std::string select = std::string("SELECT id FROM ") + table + " WHERE name = $1";
  for (const std::string_view name : names) {
    Query add(insert);
    add.Bytes(name);
    Query id(select);
    id.Bytes(name);
    if (!Ok(add.Run(conn_))) {
      error = Reason();
      return false;
    }
    const Result row = id.Run(conn_);
    if (!Ok(row) || PQntuples(row.get()) != 1) {
      error = Reason();
      return false;
    }
    known.emplace(name, Int8(row.get(), 0, 0));
  }
  return true;
}

bool PostgresStore::Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) {
  if (batch.empty()) return true;
  for (int attempt = 1;; ++attempt) {
    // Ids are taken into the caches only once their transaction commits.
    std::map<std::string, std::int64_t> stations = stationIds_;
    std::map<std::string, std::int64_t> sources = sourceIds_;
    std::string why;
    std::uint64_t stored = 0;
    // A failure returns with the transaction still open; the code after the call rolls it back.
    const auto attemptStore = [&] {
      if (!Command("BEGIN", why) || !NameIds("vesk_station", stations, batch, true, why) ||
          !NameIds("vesk_source", sources, batch, false, why)) {
        return false;
      }
      CopyRows rows;
      std::int64_t ord = 0;
      for (const Arrival& arrival : batch) {
        const ArchiveRow& row = arrival.row;
        // The 18 fields are ord and the columns of kFrameColumns, in that order and each in its
        // column's binary type. A column added to the table has to be added to kIncoming, to
        // kFrameColumns and here, with this count.
        rows.Fields(18);
        rows.Int8(ord++);
        // NameIds has put each name of the batch into the maps, so at() finds it.
        rows.Int8(stations.at(row.station));
        rows.Int8(row.heard.Milliseconds());
        rows.Bytes(arrival.digest.data(), arrival.digest.size());
        rows.Int4(static_cast<std::int32_t>(arrival.occurrence));
        rows.Bool(row.heard.HasFraction());
        rows.Int8(sources.at(row.source));
        rows.Int8(static_cast<std::int64_t>(row.lineNumber));
        rows.Bytes(row.line.data(), row.line.size());
        rows.Bytes(row.label.data(), row.label.size());
        if (row.sequence) {
          rows.Int4(*row.sequence);
        } else {
          rows.Null();
        }
        for (const float value : row.values) rows.Float4(value);
        rows.Bytes(row.statusBits.data(), row.statusBits.size());
        rows.Bool(row.damaged);
      }
      const std::string copy =
          std::string("COPY vesk_incoming (ord, ") + kFrameColumns + ") FROM STDIN (FORMAT binary)";
      const Result started(PQexec(conn_, copy.c_str()), &PQclear);
      if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
        why = Trimmed(PQresultErrorMessage(started.get()));
        return false;
      }
      const std::string& bytes = rows.End();
      // libpq takes the size as an int, so the rows of one batch must stay below 2 GiB.
      if (PQputCopyData(conn_, bytes.data(), static_cast<int>(bytes.size())) != 1 ||
          PQputCopyEnd(conn_, nullptr) != 1) {
        why = Reason();
        return false;
      }
      bool copied = true;
      // Results must be taken until null comes, after a failure too, or libpq refuses the
      // connection's next command. An error the server finds in the rows shows up here and not in
      // PQputCopyEnd, which only sends the end.
      while (PGresult* raw = PQgetResult(conn_)) {
        const Result done(raw, &PQclear);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK) {
          why = Trimmed(PQresultErrorMessage(raw));
          copied = false;
        }
      }
      if (!copied) return false;
      // The new arrivals, in the order of the batch; the span of each station's new frames
      // is marked for its passes to be made again.
      const Result moved(
          PQexecParams(conn_,
                       (std::string("WITH ins AS (INSERT INTO vesk_frame (") + kFrameColumns +
                        ") SELECT " + kFrameColumns +
                        " FROM vesk_incoming ORDER BY ord ON CONFLICT DO NOTHING "
                        "RETURNING station_id, heard_ms), marked AS (INSERT INTO vesk_dirty "
                        "(station_id, from_ms, to_ms) SELECT station_id, min(heard_ms), "
                        "max(heard_ms) FROM ins GROUP BY station_id) SELECT count(*) FROM ins")
                           .c_str(),
                       0, nullptr, nullptr, nullptr, nullptr, 1),
          &PQclear);
      if (!Ok(moved)) {
        why = Trimmed(PQresultErrorMessage(moved.get()));
        return false;
      }
      // Counts the rows that went in, without those that met a key already kept.
      stored = static_cast<std::uint64_t>(Int8(moved.get(), 0, 0));
      // Announced when the transaction commits, to every connection that listens.
      return Command("NOTIFY vesk_archive", why) && Command("COMMIT", why);
    };
    if (attemptStore()) {
      stationIds_ = std::move(stations);
      sourceIds_ = std::move(sources);
      // The counts are added to, so they can run over many batches: of ten arrivals with three
      // kept before, `stored` grows by seven and `alreadyKept` by three.
      counts.stored += stored;
      counts.alreadyKept += batch.size() - stored;
      return true;
    }
    std::string ignored;
    if (Connected()) Command("ROLLBACK", ignored);
    // A deadlock or a serialization failure with another writer: the batch may go through
    // when tried again.
    const bool retry = Connected() && attempt < kStoreTries &&
                       (why.find("deadlock") != std::string::npos ||
                        why.find("could not serialize") != std::string::npos);
    // `attempt` starts at 1, so with kStoreTries at 3 a batch runs three times at most: once and
    // two repeats.
    if (!retry) {
      error = why.empty() ? Reason() : why;
      return false;
    }
  }
}

bool PostgresStore::Scan(Query& query, const std::function<bool(const void*, int)>& row,
                         std::string& error) {
  // A cursor lives inside a transaction, so the scan opens one unless BeginWrite already has. The
  // cursor's name is fixed, so a visitor must not start another Scan on the same store.
  const bool own = !inWrite_;
  if (own && !Command("BEGIN", error)) return false;
  const auto fail = [&](std::string why) {
    error = std::move(why);
    std::string ignored;
    if (own) {
      Command("ROLLBACK", ignored);
    } else {
      // The transaction is the caller's to end, so just the cursor goes. After a server error this
      // fails as well; its reason is dropped so that `error` keeps the first one.
      Command("CLOSE vesk_scan", ignored);
    }
    return false;
  };
  const Result declared = query.Run(conn_, "DECLARE vesk_scan NO SCROLL CURSOR FOR ");
  if (!Ok(declared)) return fail(Trimmed(PQresultErrorMessage(declared.get())));
  // Fetches 100 rows, then 20000 at a time. A portion shorter than asked for is the last: 60 rows
  // take one FETCH, while exactly 100 take a second one that comes back empty.
  for (int size = kFirstFetchRows, going = 1; going; size = kFetchRows) {
    const std::string fetch = "FETCH " + std::to_string(size) + " FROM vesk_scan";
    const Result rows(PQexecParams(conn_, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1),
                      &PQclear);
    if (!Ok(rows)) return fail(Trimmed(PQresultErrorMessage(rows.get())));
    const int count = PQntuples(rows.get());
    // The row's text lies in this portion's result, so a visitor that keeps any of it beyond its
    // call must copy it.
    for (int i = 0; i < count && going; ++i) going = row(rows.get(), i);
    if (count < size) break;
  }
  // Reached as well when the visitor stopped early, which counts as success.
  if (!Command("CLOSE vesk_scan", error)) return fail(error);
  return !own || Command("COMMIT", error);
}

bool PostgresStore::Stations(std::vector<std::string>& names, std::string& error) {
  names.clear();
  // EXISTS can stop at a station's first frame, so no frames are counted, and a name without
  // frames is left out.
  const Result rows(PQexecParams(conn_,
                                 "SELECT name FROM vesk_station s WHERE EXISTS (SELECT 1 FROM "
                                 "vesk_frame WHERE station_id = s.id) ORDER BY name",
                                 0, nullptr, nullptr, nullptr, nullptr, 1),
                    &PQclear);
  if (!Ok(rows)) {
    error = Trimmed(PQresultErrorMessage(rows.get()));
    return false;
  }
  for (int i = 0; i < PQntuples(rows.get()); ++i) names.emplace_back(Bytes(rows.get(), i, 0));
  return true;
}

namespace {

// The columns every scan starts with: heard_ms, fraction, label, damaged, the five values.
void ReadFrame(const PGresult* r, int row, StoredFrame& frame) {
  frame.heard = HeardTime::At(Int8(r, row, 0), true, Bool(r, row, 1));
  frame.label = Bytes(r, row, 2);
  frame.damaged = Bool(r, row, 3);
  // The channels lie side by side from column 4, so kValueColumns must list them in the order of
  // frame.values.
  for (int ch = 0; ch < kChannelCount; ++ch) {
    frame.values[static_cast<std::size_t>(ch)] = Float4(r, row, 4 + ch);
  }
}

}  // namespace

bool PostgresStore::ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                                const FrameVisitor& each, std::string& error) {
  Query query(std::string("SELECT heard_ms, fraction, label, damaged, ") + kValueColumns +
              " FROM vesk_frame WHERE station_id = " + kStationId +
              " AND heard_ms >= $2 ORDER BY heard_ms, stored");
  query.Bytes(station).Int(fromMs.value_or(INT64_MIN));
  // One frame is filled again for each row. Only ReadFrame's columns are selected, so the source,
  // line number, line and status bits keep their defaults.
  StoredFrame frame;
  frame.station = station;
  return Scan(
      query,
      [&](const void* result, int row) {
        ReadFrame(static_cast<const PGresult*>(result), row, frame);
        return each(frame);
      },
      error);
}

bool PostgresStore::LatestBefore(const std::string& station, std::int64_t beforeMs,
                                 std::optional<std::int64_t>& latest, std::string& error) {
  latest.reset();
  Query query(std::string("SELECT max(heard_ms) FROM vesk_frame WHERE station_id = ") + kStationId +
              " AND heard_ms < $2");
  query.Bytes(station).Int(beforeMs);
  const Result row = query.Run(conn_);
  if (!Ok(row)) {
    error = Trimmed(PQresultErrorMessage(row.get()));
    return false;
  }
  // max over no rows is still one row, holding NULL. A station without an earlier frame thus
  // leaves `latest` empty and the call succeeds.
  if (!Null(row.get(), 0, 0)) latest = Int8(row.get(), 0, 0);
  return true;
}

// The bound is included here and excluded in LatestBefore, so for one instant the two divide a
// station's frames without overlap.
bool PostgresStore::EarliestFrom(const std::string& station, std::int64_t fromMs,
                                 std::optional<std::int64_t>& earliest, std::string& error) {
  earliest.reset();
  Query query(std::string("SELECT min(heard_ms) FROM vesk_frame WHERE station_id = ") + kStationId +
              " AND heard_ms >= $2");
  query.Bytes(station).Int(fromMs);
  const Result row = query.Run(conn_);
  if (!Ok(row)) {
    error = Trimmed(PQresultErrorMessage(row.get()));
    return false;
  }
  if (!Null(row.get(), 0, 0)) earliest = Int8(row.get(), 0, 0);
  return true;
}

bool PostgresStore::ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                              const FrameVisitor& each, std::string& error) {
  Query query(std::string("SELECT f.heard_ms, f.fraction, f.label, f.damaged, ") + kValueColumns +
              ", s.name, src.name, f.line_number, f.line, f.status_bits FROM vesk_frame f "
              "JOIN vesk_station s ON s.id = f.station_id JOIN vesk_source src ON src.id = "
              "f.source_id WHERE f.heard_ms >= $1 AND f.heard_ms < $2 AND ($3::bytea IS NULL "
              "OR s.name = $3) ORDER BY f.heard_ms, s.name, f.stored");
  query.Int(range.fromMs.value_or(INT64_MIN)).Int(range.toMs.value_or(INT64_MAX));
  if (station) {
    query.Bytes(*station);
  } else {
    // A NULL makes the `IS NULL` half of the condition true and lets the frames of all stations
    // through.
    query.Null(kBytea);
  }
  StoredFrame frame;
  return Scan(
      query,
      [&](const void* result, int row) {
        const auto* r = static_cast<const PGresult*>(result);
        ReadFrame(r, row, frame);
        // ReadFrame takes columns 0 to 8 and these follow in the SELECT's order, so a column put
        // in before them would shift the indices.
        frame.station = Bytes(r, row, 9);
        frame.source = Bytes(r, row, 10);
        frame.lineNumber = static_cast<std::uint64_t>(Int8(r, row, 11));
        frame.line = Bytes(r, row, 12);
        frame.statusBits = Bytes(r, row, 13);
        return each(frame);
      },
      error);
}

bool PostgresStore::ScanStationRange(const std::string& station, const TimeRange& range,
                                     const FrameVisitor& each, std::string& error) {
  return ScanStationSpan(station, range, true, each, error);
}

// The SQL sorts by time alone, so arrivals of one instant come in no set order. A caller that
// needs the order stored sorts by `stored`, as SpanReader does.
bool PostgresStore::ScanStationSpan(const std::string& station, const TimeRange& range,
                                    bool details, const FrameVisitor& each, std::string& error) {
  // Page by page in time order, each page one prepared statement (no cursor, no transaction
  // and no planning per call, since merging asks for a day of one station at a time). A full
  // page's last instant is left to the next page, which starts at it, so that no key but the
  // time is sent; an instant with more arrivals than a page is read whole.
  const std::string sql = std::string("SELECT heard_ms, fraction, label, damaged, ") +
                          kValueColumns + ", line, stored" +
                          (details ? ", source_id, line_number, status_bits" : "") +
                          " FROM vesk_frame WHERE station_id = " + kStationId +
                          " AND heard_ms >= $2 AND heard_ms < $3 ORDER BY heard_ms LIMIT $4";
  StoredFrame frame;
  frame.station = station;
  const auto page = [&](std::int64_t fromMs, std::int64_t toMs, std::optional<std::int64_t> size) {
    Query query(sql);
    query.Bytes(station).Int(fromMs).Int(toMs);
    if (size) {
      query.Int(*size);
    } else {
      // Typed as the size would be, because both cases run the same prepared statement. LIMIT NULL
      // sets no limit.
      query.Null(kInt8);
    }
    // The two forms select different columns, so each has a statement name and a flag of its own.
    Result rows = details ? query.RunPrepared(conn_, "vesk_span_details", spanDetailsPrepared_)
                          : query.RunPrepared(conn_, "vesk_span", spanPrepared_);
    if (!rows || !Ok(rows)) {
      error = rows ? Trimmed(PQresultErrorMessage(rows.get())) : Reason();
      // A failed preparation and a failed run both end as a null result, so the calls below test
      // the pointer alone.
      rows.reset();
    }
    return rows;
  };
  // Hands rows [0, end) over until the visitor stops (`going` false); false when the names of
  // the sources cannot be read.
  bool going = true;
  const auto handOver = [&](const PGresult* r, int end) {
    for (int i = 0; i < end && going; ++i) {
      ReadFrame(r, i, frame);
      frame.line = Bytes(r, i, 9);
      frame.stored = Int8(r, i, 10);
      if (details) {
        const std::int64_t source = Int8(r, i, 11);
        auto name = sourceNames_.find(source);
        if (name == sourceNames_.end()) {
          // An id not in the map may be a source added since the names were read, so they are read
          // again. That clears the map, hence the second find. An id still not there gives an
          // empty source.
          if (!SourceNames(error)) return false;
          name = sourceNames_.find(source);
        }
        frame.source = name == sourceNames_.end() ? std::string_view() : name->second;
        frame.lineNumber = static_cast<std::uint64_t>(Int8(r, i, 12));
        frame.statusBits = Bytes(r, i, 13);
      }
      going = each(frame);
    }
    return true;
  };
  const std::int64_t toMs = range.toMs.value_or(INT64_MAX);
  for (std::int64_t fromMs = range.fromMs.value_or(INT64_MIN); going;) {
    // Each page is a statement of its own and sees what was committed when it began, so frames
    // that another writer stores during the scan may appear in later pages.
    const Result rows = page(fromMs, toMs, kFetchRows);
    if (!rows) return false;
    const PGresult* r = rows.get();
    const int count = PQntuples(r);
    if (count < kFetchRows) return handOver(r, count);
    // If a full page of 20000 rows ends with three rows at instant 500, `end` becomes 19997 and
    // the next page starts at 500. Those three are read again there, with the rest of their
    // instant, and are handed over once.
    const std::int64_t last = Int8(r, count - 1, 0);
    int end = count;
    while (end > 0 && Int8(r, end - 1, 0) == last) --end;
    if (!handOver(r, end)) return false;
    fromMs = last;
    // `end` is 0 when the whole page is of one instant, and starting at that instant again would
    // bring the same page for ever. It is read without a limit, and the next page starts a
    // millisecond later. As `last` is below toMs, adding 1 cannot overflow.
    if (end == 0 && going) {
      const Result whole = page(last, last + 1, std::nullopt);
      if (!whole || !handOver(whole.get(), PQntuples(whole.get()))) return false;
      fromMs = last + 1;
    }
  }
  return true;
}

bool PostgresStore::SourceNames(std::string& error) {
  const Result names(PQexecParams(conn_, "SELECT id, name FROM vesk_source", 0, nullptr, nullptr,
                                  nullptr, nullptr, 1),
                     &PQclear);
  if (!Ok(names)) {
    error = Trimmed(PQresultErrorMessage(names.get()));
    return false;
  }
  // Cleared only after the query has succeeded, so a failed read leaves the names known so far.
  sourceNames_.clear();
  for (int i = 0; i < PQntuples(names.get()); ++i) {
    sourceNames_.emplace(Int8(names.get(), i, 0), std::string(Bytes(names.get(), i, 1)));
  }
  return true;
}

// Waits while another writer holds the lock, which the end of the transaction releases. Store must
// not be called before EndWrite, because its COMMIT would end this transaction.
bool PostgresStore::BeginWrite(std::string& error) {
  if (!Command("BEGIN", error)) return false;
  Query lock("SELECT pg_advisory_xact_lock($1)");
  lock.Int(kPassesLock);
  const Result locked = lock.Run(conn_);
  if (!Ok(locked)) {
    error = Trimmed(PQresultErrorMessage(locked.get()));
    std::string ignored;
    Command("ROLLBACK", ignored);
    return false;
  }
  // Tells Scan to run inside this transaction. Otherwise its COMMIT would end the transaction
  // early and release the lock.
  inWrite_ = true;
  return true;
}

bool PostgresStore::EndWrite(bool commit, std::string& error) {
  inWrite_ = false;
  std::string ignored;
  // `error` is left alone, so the reason for which the caller gave up is not overwritten.
  if (!commit) return Command("ROLLBACK", ignored);
  if (Command("COMMIT", error)) return true;
  Command("ROLLBACK", ignored);
  return false;
}

bool PostgresStore::DirtySpans(std::vector<DirtySpan>& spans, std::string& error) {
  // Each station gets one span that covers all its marks: marks for 100 to 200 and for 900 to 950
  // become 100 to 950.
  spans.clear();
  const Result rows(
      PQexecParams(conn_,
                   "SELECT s.name, min(d.from_ms), max(d.to_ms), max(d.id) FROM vesk_dirty d "
                   "JOIN vesk_station s ON s.id = d.station_id GROUP BY s.name ORDER BY s.name",
                   0, nullptr, nullptr, nullptr, nullptr, 1),
      &PQclear);
  if (!Ok(rows)) {
    error = Trimmed(PQresultErrorMessage(rows.get()));
    return false;
  }
  // Only the marks read here are forgotten once the passes are made again: another writer's
  // frames stored meanwhile keep theirs.
  dirtySeen_ = 0;
  for (int i = 0; i < PQntuples(rows.get()); ++i) {
    spans.push_back(
        {std::string(Bytes(rows.get(), i, 0)), Int8(rows.get(), i, 1), Int8(rows.get(), i, 2)});
    dirtySeen_ = std::max(dirtySeen_, Int8(rows.get(), i, 3));
  }
  return true;
}

bool PostgresStore::StationDirty(const std::string& station, bool& dirty, std::string& error) {
  // A station the archive does not know has no marks and gives false.
  Query query(std::string("SELECT EXISTS (SELECT 1 FROM vesk_dirty WHERE station_id = ") +
              kStationId + ")");
  query.Bytes(station);
  const Result row = query.Run(conn_);
  if (!Ok(row)) {
    error = Trimmed(PQresultErrorMessage(row.get()));
    return false;
  }
  dirty = Bool(row.get(), 0, 0);
  return true;
}

bool PostgresStore::CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                                 std::vector<PassFigures>& passes, std::string& error) {
  passes.clear();
  // Finds the passes that overlap the span, both ends included: a pass from 100 to 300 is found
  // for 300 to 400 and not for 301 to 400.
  Query query(std::string("SELECT ") + kPassColumns + " FROM vesk_pass WHERE station_id = " +
              kStationId + " AND start_ms <= $3 AND end_ms >= $2 ORDER BY start_ms");
  query.Bytes(station).Int(fromMs).Int(toMs);
  const Result rows = query.Run(conn_);
  if (!Ok(rows)) {
    error = Trimmed(PQresultErrorMessage(rows.get()));
    return false;
  }
  const PGresult* r = rows.get();
  for (int i = 0; i < PQntuples(r); ++i) {
    PassFigures& pass = passes.emplace_back();
    pass.station = station;
    pass.first = HeardTime::At(Int8(r, i, 0), true, Bool(r, i, 1));
    pass.last = HeardTime::At(Int8(r, i, 2), true, Bool(r, i, 3));
    std::uint64_t* const counts[] = {&pass.heard,      &pass.missed,      &pass.repeated,
                                     &pass.outOfOrder, &pass.notNumbered, &pass.damaged};
    for (int c = 0; c < 6; ++c) *counts[c] = static_cast<std::uint64_t>(Int8(r, i, 4 + c));
    if (!Null(r, i, 10)) pass.lossTenthsPercent = static_cast<std::uint64_t>(Int8(r, i, 10));
    for (int ch = 0; ch < kChannelCount; ++ch) {
      ChannelFigures& figures = pass.channels[static_cast<std::size_t>(ch)];
      // Channel `ch` has its three figures from column 11 + 3 * ch on: channel 1 is in columns 14,
      // 15 and 16. The schema allows NULL in them, but ReplacePasses writes a number into each.
      figures.min = Float4(r, i, 11 + 3 * ch);
      figures.max = Float4(r, i, 12 + 3 * ch);
      figures.sum = Float8(r, i, 13 + 3 * ch);
    }
  }
  return true;
}

// To be called between BeginWrite and EndWrite. It takes several statements, and after a failure
// only a rollback brings the deleted passes back.
bool PostgresStore::ReplacePasses(const std::string& station, std::int64_t fromMs,
                                  std::int64_t toMs, const std::vector<PassFigures>& passes,
                                  std::string& error) {
  const auto run = [&](const Query& query) {
    const Result result = query.Run(conn_);
    if (Ok(result)) return true;
    error = Trimmed(PQresultErrorMessage(result.get()));
    return false;
  };
  // Removes the passes that start in the span, both ends included. The new ones should start in it
  // too, since one with the start of a pass still kept would break the primary key.
  Query remove(std::string("DELETE FROM vesk_pass WHERE station_id = ") + kStationId +
               " AND start_ms BETWEEN $2 AND $3");
  remove.Bytes(station).Int(fromMs).Int(toMs);
  if (!run(remove)) return false;
  // The 27 parameters are the station, two times with their fraction flags, six counts, the loss,
  // and three figures for each of five channels: 1 + 4 + 6 + 1 + 15. The calls below must add them
  // in the order of kPassColumns, which is also how CachedPasses reads them.
  const std::string insert = std::string("INSERT INTO vesk_pass (station_id, ") + kPassColumns +
                             ") VALUES (" + kStationId +
                             ", $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
                             "$16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27)";
  for (const PassFigures& pass : passes) {
    Query add(insert);
    add.Bytes(station)
        .Int(pass.first.Milliseconds())
        .Bool(pass.first.HasFraction())
        .Int(pass.last.Milliseconds())
        .Bool(pass.last.HasFraction());
    for (const std::uint64_t count : {pass.heard, pass.missed, pass.repeated, pass.outOfOrder,
                                      pass.notNumbered, pass.damaged}) {
      add.Int(static_cast<std::int64_t>(count));
    }
    if (pass.lossTenthsPercent) {
      add.Int(static_cast<std::int64_t>(*pass.lossTenthsPercent));
    } else {
      add.Null(kInt8);
    }
    for (const ChannelFigures& figures : pass.channels) {
      add.Float(figures.min).Float(figures.max).Double(figures.sum);
    }
    if (!run(add)) return false;
  }
  // Depends on an earlier DirtySpans call on this store: dirtySeen_ is the highest mark it read
  // over all stations. This runs even when `passes` is empty, so a span left without passes loses
  // its marks too.
  Query forget(std::string("DELETE FROM vesk_dirty WHERE station_id = ") + kStationId +
               " AND id <= $2");
  forget.Bytes(station).Int(dirtySeen_);
  return run(forget);
}

}  // namespace vesk
