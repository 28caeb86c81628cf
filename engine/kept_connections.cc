#include "engine/kept_connections.h"

#include <pwd.h>
#include <sql.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlext.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <tuple>

namespace zelto::kept {
namespace {

// More than one request's connections (a search, a report form and a picture can be open at once
// in one request), few enough that many processes do not exhaust a database's connection limit.
constexpr std::size_t kMostKept = 8;

using Clock = std::chrono::steady_clock;

struct Idle {
  KeptConnection connection;
  Clock::time_point since;
};

// What a data-source file looked like: whether it is there, and its identity, size and time.
using FileState =
    std::tuple<bool, unsigned long long, unsigned long long, long long, long long, long long>;

struct Pool {
  bool keeping = false;
  SQLHENV environment = SQL_NULL_HENV;
  bool environmentTried = false;
  std::deque<Idle> idle;  // the longest idle first
  std::optional<std::array<FileState, 3>> dataSourceFiles;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

FileState StateOf(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return {};
  return {true,
          static_cast<unsigned long long>(status.st_dev),
          static_cast<unsigned long long>(status.st_ino),
          static_cast<long long>(status.st_size),
          static_cast<long long>(status.st_mtim.tv_sec),
          static_cast<long long>(status.st_mtim.tv_nsec)};
}

// The three files the driver manager reads a data source from, as it finds them: ODBCSYSINI's
// folder (else /etc) for odbcinst.ini and the system odbc.ini (ODBCINSTINI may name the first),
// ODBCINI (else the home folder of the process's user) for the user's data sources.
std::array<FileState, 3> DataSourceFiles() {
  const char* sysIni = std::getenv("ODBCSYSINI");
  const std::string folder = sysIni != nullptr ? sysIni : "/etc";
  const char* instIni = std::getenv("ODBCINSTINI");
  std::string drivers = folder + "/odbcinst.ini";
  if (instIni != nullptr) drivers = instIni[0] == '/' ? instIni : folder + "/" + instIni;
  std::string user;
  if (const char* userIni = std::getenv("ODBCINI")) {
    user = userIni;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
    user = std::string(entry->pw_dir) + "/.odbc.ini";
  }
  return {StateOf(drivers), StateOf(folder + "/odbc.ini"), StateOf(user)};
}

void CloseIdleEntry(const Idle& entry) { Close(entry.connection.dbc); }

}  // namespace

void KeepConnections() { ThePool().keeping = true; }

bool Keeping() { return ThePool().keeping; }

void* SharedEnvironment() {
  Pool& pool = ThePool();
  if (pool.environmentTried) return pool.environment;
  pool.environmentTried = true;
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return nullptr;
  if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)),
                                   0))) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return nullptr;
  }
  pool.environment = env;
  return env;
}

std::optional<DatabaseFile> IdentifyFile(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return DatabaseFile{path, static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino)};
}

std::optional<KeptConnection> Take(const std::string& key) {
  Pool& pool = ThePool();
  const std::array<FileState, 3> files = DataSourceFiles();
  if (pool.dataSourceFiles != files) {
    CloseAll();
    pool.dataSourceFiles = files;
  }
  auto found = std::find_if(pool.idle.begin(), pool.idle.end(),
                            [&key](const Idle& entry) { return entry.connection.key == key; });
  if (found == pool.idle.end()) return std::nullopt;
  KeptConnection connection = std::move(found->connection);
  pool.idle.erase(found);
  return connection;
}

void Give(KeptConnection connection) {
  Pool& pool = ThePool();
  pool.idle.push_back(Idle{std::move(connection), Clock::now()});
  while (pool.idle.size() > kMostKept) {
    CloseIdleEntry(pool.idle.front());
    pool.idle.pop_front();
  }
}

void Close(void* dbc) {
  if (dbc == nullptr) return;
  SQLHDBC handle = static_cast<SQLHDBC>(dbc);
  if (!SQL_SUCCEEDED(SQLDisconnect(handle))) {
    SQLEndTran(SQL_HANDLE_DBC, handle, SQL_ROLLBACK);
    SQLDisconnect(handle);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, handle);
}

void CloseIdle(int idleSeconds) {
  Pool& pool = ThePool();
  const Clock::time_point now = Clock::now();
  const auto limit = std::chrono::seconds(std::max(idleSeconds, 0));
  while (!pool.idle.empty() && now - pool.idle.front().since >= limit) {
    CloseIdleEntry(pool.idle.front());
    pool.idle.pop_front();
  }
}

int SecondsUntilIdle(int idleSeconds) {
  Pool& pool = ThePool();
  if (pool.idle.empty()) return 0;
  const auto left =
      pool.idle.front().since + std::chrono::seconds(std::max(idleSeconds, 0)) - Clock::now();
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
  return static_cast<int>(std::clamp<long long>(seconds, 1, 24LL * 3600));
}

void CloseAll() {
  Pool& pool = ThePool();
  for (const Idle& entry : pool.idle) CloseIdleEntry(entry);
  pool.idle.clear();
}

int KeptCount() { return static_cast<int>(ThePool().idle.size()); }

}  // namespace zelto::kept
