// The PostgreSQL store's own rules: which --archive values select it, URIs with a password
// refused, a silent server given up, the schema made once by two first writers, newer schemas
// and missing ones refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "archive/archive.h"
#include "archive/archive_listener.h"
#include "archive/archive_open.h"
#include "archive/postgres_module.h"
#include "tests/test_postgres.h"

namespace vesk {
namespace {

TEST(PostgresUriTest, OnlyItsTwoSchemesSelectTheServerAndAPasswordIsRefused) {
  struct Case {
    const char* archive;
    bool server;
    const char* problem;  // the start of the reason, or "" for none
  };
  const Case cases[] = {
      {"postgresql://vesk@db.example.org/archive?sslmode=verify-full", true, ""},
      {"postgres://vesk@localhost:5433/archive", true, ""},
      {"postgresql:///archive", true, ""},
      {"postgresql://vesk:secret@db.example.org/archive", true,
       "the connection URI holds a password"},
      {"postgresql://vesk@db.example.org/archive?password=secret", true,
       "the connection URI holds a password"},
      {"postgresql://vesk@db.example.org/archive?no_such_option=1", true,
       "the connection URI does not parse"},
      {"postgresql.sqlite", false, ""},
      {"./postgresql://x", false, ""},
      {"POSTGRESQL://vesk@host/db", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(IsPostgresUri(c.archive), c.server);
    if (!c.server) continue;
    const std::optional<std::string> problem = PostgresUriProblem(c.archive);
    if (*c.problem == '\0') {
      EXPECT_FALSE(problem) << *problem;
    } else {
      ASSERT_TRUE(problem);
      EXPECT_TRUE(problem->starts_with(c.problem)) << *problem;
      EXPECT_EQ(problem->find("secret"), std::string::npos);
    }
  }
}

class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server_.Error(), ""); }
  TestPostgres& server_ = TestPostgres::Shared();
};

TEST_F(PostgresStoreTest, ReadingNeverCreatesTheSchemaAndANewerOneIsRefused) {
  const std::string uri = server_.NewDatabase();
  std::string error;
  EXPECT_FALSE(OpenArchive(uri, ArchiveMode::kRead, error));
  EXPECT_EQ(error, "no such archive");
  EXPECT_EQ(server_.Sql("t1", "SELECT count(*) FROM pg_tables WHERE tablename LIKE 'vesk%'"),
            "0\n");

  ASSERT_TRUE(OpenArchive(uri, ArchiveMode::kWrite, error)) << error;
  EXPECT_TRUE(OpenArchive(uri, ArchiveMode::kRead, error)) << error;
  EXPECT_EQ(server_.Sql("t1", "SELECT schema_version FROM vesk_meta"), "1\n");
  server_.Sql("t1", "UPDATE vesk_meta SET schema_version = 2");
  for (const ArchiveMode mode : {ArchiveMode::kRead, ArchiveMode::kWrite}) {
    EXPECT_FALSE(OpenArchive(uri, mode, error));
    EXPECT_EQ(error,
              "the archive has schema version 2, newer than this program's 1; a newer version "
              "of the program reads it");
  }
}

TEST_F(PostgresStoreTest, AServerThatCannotBeReachedIsTold) {
  std::string error;
  EXPECT_FALSE(OpenArchive("postgresql://vesk@/archive?host=" + server_.SocketDir() + "/none",
                           ArchiveMode::kWrite, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A server that takes the connection and never answers is given up: by the URI's own
// connect_timeout, else after 10 s, where libpq alone would wait for ever.
TEST(PostgresConnectTest, AServerThatNeverAnswersIsGivenUp) {
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string at = "postgresql://vesk@127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  for (const auto& [uri, most] :
       {std::pair{at + "/archive?connect_timeout=1", 5}, std::pair{at + "/archive", 20}}) {
    SCOPED_TRACE(uri);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(OpenArchive(uri, ArchiveMode::kRead, error));
    EXPECT_NE(error.find("timeout expired"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(most));
  }
  ::close(silent);
}

// Four first writers at once: one makes the schema, the others wait for its lock and find it.
TEST_F(PostgresStoreTest, FirstWritersTakeTurnsCreatingTheSchema) {
  const std::string uri = server_.NewDatabase();
  std::vector<std::string> errors(4);
  std::vector<std::thread> writers;
  for (std::string& error : errors) {
    writers.emplace_back([&uri, &error] {
      if (OpenArchive(uri, ArchiveMode::kWrite, error)) error = "opened";
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(errors, std::vector<std::string>(4, "opened"));
  EXPECT_EQ(server_.Sql("t1", "SELECT count(*) FROM vesk_meta"), "1\n");
}

// Every stored transaction is announced to the connections that listen, such as another
// station's Archive window.
TEST_F(PostgresStoreTest, EachStoredTransactionIsAnnounced) {
  const std::string uri = server_.NewDatabase();
  std::string error;
  const auto store = OpenArchive(uri, ArchiveMode::kWrite, error);
  ASSERT_TRUE(store) << error;
  const auto listener = ArchiveListener::Open(uri, error);
  ASSERT_TRUE(listener) << error;
  std::size_t announced = 0;
  ASSERT_TRUE(listener->Take(announced, error)) << error;
  EXPECT_EQ(announced, 0u);

  ArchiveWriter writer(*store);
  writer.StartRun();
  ArchiveRow row;
  row.station = "DK0GS";
  row.source = "/logs/pass.txt";
  row.line = "2026-12-01T12:00:00Z VESK>APRS:T#001,1,2,3,4,5,00000000";
  row.heard = LeadingHeardTime(row.line);
  row.label = "T#001";
  writer.Add(row);
  writer.Commit();
  ASSERT_EQ(writer.Error(), "");
  pollfd watched{listener->Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&watched, 1, 10000), 1);
  ASSERT_TRUE(listener->Take(announced, error)) << error;
  EXPECT_EQ(announced, 1u);
}

}  // namespace
}  // namespace vesk
