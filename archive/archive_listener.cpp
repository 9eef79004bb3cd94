#include "archive/archive_listener.h"

#include <libpq-fe.h>

#include "archive/postgres_store.h"

namespace vesk {
namespace {

std::string Reason(pg_conn* conn) {
  std::string text = PQerrorMessage(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "the connection to the server is lost" : text;
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

std::unique_ptr<ArchiveListener> ArchiveListener::Open(const std::string& uri, std::string& error) {
  if (const auto problem = PostgresUriProblem(uri)) {
    error = *problem;
    return nullptr;
  }
  std::unique_ptr<ArchiveListener> listener(new ArchiveListener(PQconnectdb(uri.c_str())));
  if (PQstatus(listener->conn_) != CONNECTION_OK) {
    error = Reason(listener->conn_);
    return nullptr;
  }
  PQsetNoticeProcessor(listener->conn_, IgnoreNotice, nullptr);
  // The channel's name is fixed: no input is part of the command.
  PGresult* result = PQexec(listener->conn_, "LISTEN vesk_archive");
  const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  if (!listening) {
    error = Reason(listener->conn_);
    return nullptr;
  }
  if (PQsetnonblocking(listener->conn_, 1) != 0) {
    error = Reason(listener->conn_);
    return nullptr;
  }
  return listener;
}

ArchiveListener::~ArchiveListener() { PQfinish(conn_); }

int ArchiveListener::Fd() const { return PQsocket(conn_); }

bool ArchiveListener::Take(std::size_t& announced, std::string& error) {
  announced = 0;
  if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK) {
    error = Reason(conn_);
    return false;
  }
  while (PGnotify* notice = PQnotifies(conn_)) {
    ++announced;
    PQfreemem(notice);
  }
  return true;
}

}  // namespace vesk
