// The archive file and what is refused: files of other kinds, newer schemas, read-only files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "archive/sqlite_store.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

// Runs `sql` on the database at `path`, which sqlite3_open makes if there is none. The message is
// copied and the connection closed before the last check, because a failing ASSERT returns at
// once. It returns from this function only, not from the test.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Folds both outcomes into one string, so a test can compare the result with "opened" or the exact
// reason. The store is closed on return, so the file can be read or opened again afterwards.
std::string OpenError(const std::string& path, SqliteStore::Mode mode) {
  std::string error;
  const auto store = SqliteStore::Open(path, mode, error);
  return store ? std::string("opened") : error;
}

ArchiveRow OneRow() {
  ArchiveRow row;
  row.station = "DK0GS";
  row.source = "/logs/pass.txt";
  row.line = "2026-12-01T12:00:00Z VESK>APRS:T#001,1,2,3,4,5,00000000";
  // Taken from the line's own timestamp, so that the row's time and text agree.
  row.heard = LeadingHeardTime(row.line);
  row.label = "T#001";
  return row;
}

TEST(ArchiveFileTest, OtherFilesAreRefusedAndLeftUntouched) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"text", [](const std::string& p) { WriteBytes(p, "2026-12-01 VESK notes\r\n"); }},
      {"binary", [](const std::string& p) { WriteBytes(p, std::string(5000, '\xC0')); }},
      {"another program's database",
       [](const std::string& p) {
         // A valid database whose application_id stays at SQLite's default of 0; the next case has
         // a foreign id instead.
         Sql(p, "CREATE TABLE contacts (call TEXT); INSERT INTO contacts VALUES ('DL1ABC');");
       }},
      {"a database of another program's id",
       [](const std::string& p) { Sql(p, "PRAGMA application_id = 42;"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(std::string(c.name) + ".db");
    c.make(path);
    // Taken before either open, so that a change made by the write or the read attempt shows in
    // the comparison below.
    const std::string before = ReadBytes(path);
    EXPECT_EQ(OpenError(path, SqliteStore::Mode::kWrite), "not a VESK archive");
    EXPECT_EQ(OpenError(path, SqliteStore::Mode::kRead), "not a VESK archive");
    EXPECT_EQ(ReadBytes(path), before);
    // SQLite keeps its write-ahead log under this name; one left here would mean that the refused
    // file had been worked on as a database.
    EXPECT_FALSE(Exists(path + "-wal"));
  }
}

TEST(ArchiveFileTest, ReadingNeverCreatesAnArchive) {
  TempDir dir;
  EXPECT_EQ(OpenError(dir.Path("none.sqlite"), SqliteStore::Mode::kRead), "no such archive");
  EXPECT_FALSE(Exists(dir.Path("none.sqlite")));
  // Here the folder is missing, not just the file, so even a writer fails, with the system's own
  // reason.
  EXPECT_EQ(OpenError(dir.Path("no/folder.sqlite"), SqliteStore::Mode::kWrite),
            "No such file or directory");
}

// A writer killed before its first commit leaves an empty file: it is taken as a new archive.
TEST(ArchiveFileTest, AnEmptyFileBecomesAnArchive) {
  TempDir dir;
  const std::string path = dir.Path("archive.sqlite");
  WriteBytes(path, "");
  // Reading comes first, while no writer has opened the file. The second write then opens what the
  // first one left.
  EXPECT_EQ(OpenError(path, SqliteStore::Mode::kRead), "opened");
  EXPECT_EQ(OpenError(path, SqliteStore::Mode::kWrite), "opened");
  EXPECT_EQ(OpenError(path, SqliteStore::Mode::kWrite), "opened");
}

TEST(ArchiveFileTest, ANewerSchemaIsRefusedWithItsVersion) {
  TempDir dir;
  const std::string path = dir.Path("archive.sqlite");
  ASSERT_EQ(OpenError(path, SqliteStore::Mode::kWrite), "opened");
  // Only the version number is raised and the tables stay as they were, so the refusal must come
  // from the number alone.
  Sql(path, "PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion + 1));
  const std::string before = ReadBytes(path);
  const std::string reason =
      "the archive has schema version " + std::to_string(kArchiveSchemaVersion + 1) +
      ", newer than this program's " + std::to_string(kArchiveSchemaVersion) +
      "; a newer version of the program reads it";
  EXPECT_EQ(OpenError(path, SqliteStore::Mode::kWrite), reason);
  EXPECT_EQ(OpenError(path, SqliteStore::Mode::kRead), reason);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(ArchiveFileTest, AReadOnlyArchiveIsReadButNotWritten) {
  TempDir dir;
  const std::string path = dir.Path("archive.sqlite");
  {
    // The block closes the writer and the store before the permissions change, so the opens below
    // start from a file that nobody holds. The writer is declared after the store it uses and is
    // therefore destroyed first.
    std::string error;
    auto store = SqliteStore::Open(path, SqliteStore::Mode::kWrite, error);
    ASSERT_TRUE(store) << error;
    ArchiveWriter writer(*store);
    writer.Add(OneRow());
    writer.Commit();
    // Add and Commit are not checked one by one; an error from either is looked for here.
    ASSERT_EQ(writer.Error(), "");
  }
  // Replaces the whole mode, leaving 0440: no one has write permission.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  // Root may write whatever the mode says, so the refusal can only be expected for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(OpenError(path, SqliteStore::Mode::kWrite), "the archive is read-only");
  }
  std::string error;
  auto store = SqliteStore::Open(path, SqliteStore::Mode::kRead, error);
  ASSERT_TRUE(store) << error;
  std::vector<PassFigures> passes;
  ASSERT_TRUE(ArchivePasses(*store, {}, passes, error)) << error;
  EXPECT_EQ(passes.size(), 1u);
}

TEST(ArchiveFileTest, NetworkFileSystemsAreKnownByTheirMagic) {
  EXPECT_EQ(NetworkFileSystemName(0x6969), "NFS");
  // This value and the next have the highest of 32 bits set, so they would turn negative in a
  // signed 32-bit type.
  EXPECT_EQ(NetworkFileSystemName(0xFF534D42), "CIFS");
  EXPECT_EQ(NetworkFileSystemName(0xFE534D42), "SMB2");
  EXPECT_EQ(NetworkFileSystemName(0xEF53), std::nullopt);      // ext4
  EXPECT_EQ(NetworkFileSystemName(0x01021994), std::nullopt);  // tmpfs
  EXPECT_EQ(NetworkFileSystemName(0x9123683E), std::nullopt);  // btrfs
}

// A relative name that SQLite would take as a URI or its in-memory database is a file.
TEST(ArchiveFileTest, NamesAreFilesOnly) {
  TempDir dir;
  // A folder really named "file:x" makes the second name below a valid relative path.
  std::filesystem::create_directory(dir.Path("file:x"));
  const std::filesystem::path here = std::filesystem::current_path();
  // The names must stay relative to be mistaken for something else, so the working directory of
  // the whole process is moved. Only EXPECT is used until it is restored, as a failing ASSERT
  // would leave the test with the directory still changed.
  std::filesystem::current_path(dir.Root());
  EXPECT_EQ(OpenError(":memory:", SqliteStore::Mode::kWrite), "opened");
  EXPECT_EQ(OpenError("file:x/a.sqlite?mode=memory", SqliteStore::Mode::kWrite), "opened");
  std::filesystem::current_path(here);
  // "opened" alone would also fit an in-memory database; the files on disk prove that the names
  // were taken literally.
  EXPECT_TRUE(Exists(dir.Path(":memory:")));
  EXPECT_TRUE(Exists(dir.Path("file:x/a.sqlite?mode=memory")));
}

}  // namespace
}  // namespace vesk
