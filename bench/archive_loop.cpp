// The floor for storing a log's frames in the archive: the rows an archive holds, inserted
// into a new file of the same schema through one prepared statement in transactions of 10,000
// rows, in WAL mode as the archive writes, until the file is closed. Prints the median seconds
// of RUNS such inserts and the number of rows.
//
//   vesk-archive-loop ARCHIVE NEW RUNS
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Row and done count as success beside OK, so the same check serves opening, preparing, executing
// and stepping; anything else prints the connection's message and ends the process with status 1.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "vesk-archive-loop: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

void Exec(sqlite3* db, const std::string& sql) {
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// One column of one row, held in memory so that reading the archive stays out of the timing. The
// type decides which of the other fields is bound later.
struct Value {
  int type;
  sqlite3_int64 integer;
  double real;
  std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vesk-archive-loop ARCHIVE NEW RUNS\n");
    return 2;
  }
  sqlite3* source = nullptr;
  Check(sqlite3_open_v2(argv[1], &source, SQLITE_OPEN_READONLY, nullptr), source);
  std::vector<std::string> schema;
  sqlite3_stmt* statement = nullptr;
  // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY constraints have no SQL text; they
  // come back with their table, so they are skipped here.
  Check(sqlite3_prepare_v2(source, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL", -1,
                           &statement, nullptr),
        source);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  Check(sqlite3_prepare_v2(source, "SELECT * FROM frame ORDER BY stored", -1, &statement, nullptr),
        source);
  const int columns = sqlite3_column_count(statement);
  std::vector<std::vector<Value>> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<Value>& row = rows.emplace_back(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      Value& value = row[static_cast<std::size_t>(c)];
      // The type is read before the values, because a converting column call may leave the
      // reported type undefined.
      value.type = sqlite3_column_type(statement, c);
      value.integer = sqlite3_column_int64(statement, c);
      value.real = sqlite3_column_double(statement, c);
      // The bytes are copied, since SQLite's pointer holds only until the next step.
      if (value.type == SQLITE_BLOB || value.type == SQLITE_TEXT) {
        value.bytes.assign(static_cast<const char*>(sqlite3_column_blob(statement, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(source);

  // One placeholder per column, in the table's own order: three columns give "(?, ?, ?)".
  std::string insert = "INSERT INTO frame VALUES (?";
  for (int c = 1; c < columns; ++c) insert += ", ?";
  insert += ")";
  std::vector<double> seconds;
  for (int run = 0; run < std::atoi(argv[3]); ++run) {
    // A stale WAL must not meet the new database file. Failures are ignored, as on a first run
    // there is nothing to remove.
    for (const char* suffix : {"", "-wal", "-shm"})
      ::unlink((std::string(argv[2]) + suffix).c_str());
    sqlite3* db = nullptr;
    Check(sqlite3_open(argv[2], &db), db);
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = NORMAL");
    for (const std::string& sql : schema) Exec(db, sql);
    Check(sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr), db);
    // The clock starts after the schema and the prepare, so it covers only binding, inserting,
    // committing and closing.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // With 25,000 rows, transactions begin at rows 0, 10,000 and 20,000 and commit after rows
      // 9,999, 19,999 and 24,999; the last one is short.
      if (i % 10000 == 0) Exec(db, "BEGIN IMMEDIATE");
      for (int c = 0; c < columns; ++c) {
        const Value& value = rows[i][static_cast<std::size_t>(c)];
        switch (value.type) {
          case SQLITE_INTEGER:
            // Parameters count from 1, columns from 0.
            sqlite3_bind_int64(statement, c + 1, value.integer);
            break;
          case SQLITE_FLOAT:
            sqlite3_bind_double(statement, c + 1, value.real);
            break;
          case SQLITE_NULL:
            sqlite3_bind_null(statement, c + 1);
            break;
          default:
            // SQLITE_STATIC spares a copy: the bytes stay unchanged in the row list until the
            // statement is finalized.
            sqlite3_bind_blob(statement, c + 1, value.bytes.data(),
                              static_cast<int>(value.bytes.size()), SQLITE_STATIC);
        }
      }
      Check(sqlite3_step(statement), db);
      // A stepped statement must be reset before it can be bound again.
      sqlite3_reset(statement);
      if (i % 10000 == 9999 || i + 1 == rows.size()) Exec(db, "COMMIT");
    }
    // Closing folds the WAL into the file, as the tool's closing does.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  // Five runs take index 2, the middle; four also take index 2, the slower of the middle two.
  std::printf("%.4f %zu\n", seconds[seconds.size() / 2], rows.size());
  return 0;
}
