#pragma once

// A PostgreSQL server of the test process's own: a cluster made by initdb in a fresh temporary
// folder, listening on a Unix socket in that folder only (no TCP at all), run as the
// unprivileged user "postgres" when the tests run as root, and stopped and removed when the
// process ends. A test that cannot start it fails with the reason; it never skips.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {

class TestPostgres {
 public:
  // The process's server, started on first use.
  static TestPostgres& Shared() {
    static TestPostgres server;
    return server;
  }

  // Empty once the server runs; else why it could not be started.
  [[nodiscard]] const std::string& Error() const { return error_; }

  // A new empty database and the URI that reaches it through the socket.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    std::string output;
    if (!Run({bin_ + "/psql", "-X", "-q", "-h", dir_, "-U", "vesk", "-d", "postgres", "-c",
              "CREATE DATABASE " + name},
             output, false)) {
      throw std::runtime_error("CREATE DATABASE failed: " + output);
    }
    return Uri(name);
  }
  [[nodiscard]] std::string Uri(const std::string& database) const {
    return "postgresql://vesk@/" + database + "?host=" + dir_;
  }
  // One SQL statement through psql, its rows unaligned ("a|b"), one a line.
  std::string Sql(const std::string& database, const std::string& sql) {
    std::string output;
    if (!Run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-h", dir_, "-U", "vesk", "-d", database,
              "-c", sql},
             output, false)) {
      throw std::runtime_error("psql failed: " + output);
    }
    return output;
  }
  [[nodiscard]] const std::string& SocketDir() const { return dir_; }

  // Stops and starts the server again, as when a team's server goes away for a while.
  bool Stop() {
    std::string output;
    return Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "stop"}, output, true);
  }
  bool Start(std::string& output) {
    return Run(
        {bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-t", "60", "start"},
        output, true);
  }

  ~TestPostgres() {
    if (dir_.empty()) return;
    if (started_) {
      std::string output;
      Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}, output, true);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TestPostgres(const TestPostgres&) = delete;
  TestPostgres& operator=(const TestPostgres&) = delete;

 private:
  TestPostgres() {
    error_ = Setup();
    if (!error_.empty()) error_ = "cannot start the tests' PostgreSQL server: " + error_;
  }

  std::string Setup() {
    bin_ = ServerBinaries();
    if (bin_.empty()) {
      return "no initdb found (from `pg_config --bindir` or the installed server versions); "
             "scripts/install-deps installs the postgresql package";
    }
    asRoot_ = ::geteuid() == 0;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (asRoot_) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) return "running as root, and there is no user \"postgres\" to run the server as";
      uid = user->pw_uid;
      gid = user->pw_gid;
    }
    StopAbandoned();
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a temporary folder";
    dir_ = pattern;
    {
      // Who owns the server: a test process that dies without stopping it leaves this behind
      // for the next one to clean up.
      std::ofstream owner(dir_ + "/owner");
      owner << ::getpid() << "\n";
    }
    // The socket's path, DIR/.s.PGSQL.5432, must fit a Unix socket address.
    if (dir_.size() + 16 >= 100) return "the temporary folder's path is too long for a socket";
    if (::chown(dir_.c_str(), uid, gid) != 0) return "cannot give the folder to the server's user";
    std::string output;
    if (!Run({bin_ + "/initdb", "-U", "vesk", "--auth=trust", "-N", "-E", "UTF8", "--locale=C",
              "-D", dir_ + "/data"},
             output, true)) {
      return "initdb failed: " + output;
    }
    {
      std::ofstream conf(dir_ + "/data/postgresql.conf", std::ios::app);
      conf << "\nlisten_addresses = ''\nunix_socket_directories = '" << dir_
           << "'\nfsync = off\nmax_connections = 40\n";
      if (!conf) return "cannot write the server's settings";
    }
    if (!Start(output)) {
      return "pg_ctl start failed: " + output + "\n" + ReadLog();
    }
    started_ = true;
    return {};
  }

  // Stops and removes the servers of test processes that ended without stopping them (a
  // crash); those of processes still running are left alone.
  void StopAbandoned() const {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("vesk-pg-")) continue;
      std::ifstream owner(entry.path() / "owner");
      pid_t pid = 0;
      if (!(owner >> pid) || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
      std::string output;
      Run({bin_ + "/pg_ctl", "-D", (entry.path() / "data").string(), "-m", "immediate", "-w",
           "stop"},
          output, true);
      std::filesystem::remove_all(entry.path(), ec);
    }
  }

  std::string ReadLog() const {
    std::ifstream in(dir_ + "/log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The folder of initdb and pg_ctl: pg_config's, else the newest installed server version's.
  static std::string ServerBinaries() {
    std::string output;
    if (Capture({"pg_config", "--bindir"}, output)) {
      output.erase(output.find_last_not_of("\n ") + 1);
      if (::access((output + "/initdb").c_str(), X_OK) == 0) return output;
    }
    std::vector<std::pair<int, std::string>> versions;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string bin = entry.path().string() + "/bin";
      if (::access((bin + "/initdb").c_str(), X_OK) != 0) continue;
      versions.emplace_back(std::atoi(entry.path().filename().c_str()), bin);
    }
    if (versions.empty()) return {};
    return std::max_element(versions.begin(), versions.end())->second;
  }

  // Runs `argv` (as the server's user when `asServer` and running as root), its output and
  // errors into `output`; true when it exits with 0.
  bool Run(std::vector<std::string> argv, std::string& output, bool asServer) const {
    if (asServer && asRoot_) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return Capture(argv, output);
  }

  static bool Capture(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipeFds[1], 1);
      ::dup2(pipeFds[1], 2);
      // The server and its tools run from a folder any user may enter.
      if (::chdir("/") != 0) ::_exit(126);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string bin_;
  std::string dir_;
  std::string error_;
  bool asRoot_ = false;
  bool started_ = false;
  int databases_ = 0;
};

}  // namespace vesk
