/*
 * Listens on a PostgreSQL connection for announcements and counts them. The connection is checked,
 * subscribed and only then made nonblocking, so opening may wait while later reads do not.
 */
#include <libpq-fe.h>

#include "archive/postgres_store.h"

namespace vesk {
namespace {

std::string Reason(pg_conn* conn) {
  // libpq ends its messages with a newline, and the text can be empty, hence the trimming and the
  // fallback.
  std::string text = PQerrorMessage(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "the connection to the server is lost" : text;
}

void IgnoreNotice(void*, const char*) {}

class PostgresListener final : public ArchiveListener {
 public:
  explicit PostgresListener(pg_conn* conn) : conn_(conn) {}
  ~PostgresListener() override { PQfinish(conn_); }

  int Fd() const override { return PQsocket(conn_); }

  bool Take(std::size_t& announced, std::string& error) override {
    announced = 0;
    if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK) {
      error = Reason(conn_);
      return false;
    }
    // PQnotifies reads nothing from the socket; it hands out what PQconsumeInput took in, so that
    // call comes first.
    while (PGnotify* notice = PQnotifies(conn_)) {
      ++announced;
      PQfreemem(notice);
    }
    return true;
  }

  pg_conn* conn_;
};

}  // namespace

std::unique_ptr<ArchiveListener> OpenPostgresListener(const std::string& uri, std::string& error) {
  if (const auto problem = ConnectionUriProblem(uri)) {
    error = *problem;
    return nullptr;
  }
  // The listener owns the connection before its status is checked: even a failed one needs
  // PQfinish, which each early return reaches through the destructor.
  auto listener = std::make_unique<PostgresListener>(ConnectToServer(uri));
  pg_conn* conn = listener->conn_;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = Reason(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  // The channel's name is fixed: no input is part of the command.
  PGresult* result = PQexec(conn, "LISTEN vesk_archive");
  const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  if (!listening) {
    error = Reason(conn);
    return nullptr;
  }
  if (PQsetnonblocking(conn, 1) != 0) {
    error = Reason(conn);
    return nullptr;
  }
  return listener;
}

}  // namespace vesk
