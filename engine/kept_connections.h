// The database connections a FastCGI process keeps between its requests, and the one ODBC
// environment they live in. A CGI process keeps nothing: until KeepConnections() is called every
// DbConnection allocates an environment of its own and closes its connection when done, exactly
// as before. Once it is called (by the FastCGI form of the search server, before its first
// request), every connection shares one environment for the life of the process (a fresh ODBC
// environment costs the driver manager two iconv descriptors it never gives back), and a
// connection that ends its request sound is kept here, idle, under the full text it was made
// with (data source, user id, password and the connect options), until a later connection with
// the same text takes it again.
//
// What is kept is only ever the open connection: each taker checks it, sets its session up again
// and decides its identifier quoting anew (DbConnection). The kept connections are closed when
// the data-source files change (a data source may now name another database), when they have
// been idle longer than the administrator's "Connection Idle Time", and when the process ends.
// Single-threaded use, as a FastCGI process is.
#pragma once

#include <optional>
#include <string>

namespace zelto::kept {

// Turns keeping on for the rest of the process.
void KeepConnections();
bool Keeping();

// The shared ODBC environment (SQLHENV, ODBC 3), allocated on the first call; nullptr when it
// cannot be allocated.
void* SharedEnvironment();

// The file a SQLite connection has open, by path and identity: a file replaced under the same
// name (a new copy moved into place) is another database, which the kept connection does not see.
struct DatabaseFile {
  std::string path;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// The identity of the file at `path` now; nothing when there is none.
std::optional<DatabaseFile> IdentifyFile(const std::string& path);

struct KeptConnection {
  std::string key;                           // the full connection text
  void* dbc = nullptr;                       // SQLHDBC, connected, no statement open
  std::optional<DatabaseFile> databaseFile;  // SQLite only
};

// The idle connection kept longest under `key`, given up by the pool; nothing when there is none.
// First closes every kept connection if the data-source files (odbcinst.ini, the system and the
// user odbc.ini) differ from when the pool last looked.
std::optional<KeptConnection> Take(const std::string& key);

// Keeps `connection` (connected, its transaction ended) until it is taken again or closed. Beyond
// a handful the connection idle longest is closed.
void Give(KeptConnection connection);

// Disconnects and frees one connection handle that is not (or no longer) kept.
void Close(void* dbc);

// Closes every connection idle for `idleSeconds` or longer; 0 closes them all.
void CloseIdle(int idleSeconds);
// Seconds until the connection idle longest reaches `idleSeconds` (at least 1); 0 when none is
// kept.
int SecondsUntilIdle(int idleSeconds);
void CloseAll();
// How many connections are kept now (for tests).
int KeptCount();

}  // namespace zelto::kept
