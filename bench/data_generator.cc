// zelto-bench-data: writes the benchmark's table.
//
//   zelto-bench-data --rows N --sqlite FILE [--index]   new SQLite database with table Cars
//   zelto-bench-data --rows N --csv FILE                the same rows as CSV (for PostgreSQL COPY)
//   zelto-bench-data --value-map FILE                   the Make value map as JSON
//
// The SQLite database is written to FILE.tmp and renamed when complete.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_data.h"
#include "platform/file_system.h"

namespace {

using zelto::bench::BenchRow;
using zelto::bench::kBenchSeed;
using zelto::bench::MakeRow;

// Exit code 2 marks a bad command line; main returns 1 when an output could not be written.
int Usage(const char* problem) {
  std::fprintf(stderr,
               "zelto-bench-data: %s\nusage: zelto-bench-data --rows N --sqlite FILE [--index]\n"
               "       zelto-bench-data --rows N --csv FILE\n"
               "       zelto-bench-data --value-map FILE\n",
               problem);
  return 2;
}

bool Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "zelto-bench-data: %s: %s\n", sql.c_str(), message ? message : "?");
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Once the database is open, each step runs only while ok holds, so the first failure skips the
// remaining work but still reaches the finalize, the close and the removal of the temporary file.
bool WriteSqlite(const std::string& path, int rows, bool index) {
  const std::string temp = path + ".tmp";
  // A file left by an interrupted run could already hold Cars, and CREATE TABLE would then fail.
  zelto::fs::DiscardFile(temp);
  sqlite3* db = nullptr;
  if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "zelto-bench-data: cannot create %s\n", temp.c_str());
    // SQLite usually hands back a handle even when opening fails, and that handle must be closed
    // too.
    sqlite3_close(db);
    return false;
  }
  // Journal and syncing can be off because a failed load is thrown away whole, never rolled back.
  // The single transaction spares a commit per row.
  bool ok = Exec(db, "PRAGMA journal_mode=OFF") && Exec(db, "PRAGMA synchronous=OFF") &&
            Exec(db, zelto::bench::kCreateTable) && Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (ok && sqlite3_prepare_v2(db, "INSERT INTO Cars VALUES (?,?,?,?,?,?)", -1, &insert, nullptr) !=
                SQLITE_OK) {
    std::fprintf(stderr, "zelto-bench-data: %s\n", sqlite3_errmsg(db));
    ok = false;
  }
  for (int id = 1; ok && id <= rows; ++id) {
    BenchRow r = MakeRow(id, kBenchSeed);
    sqlite3_bind_int(insert, 1, r.id);
    sqlite3_bind_int(insert, 2, r.price);
    // SQLITE_TRANSIENT makes SQLite copy the text: bindings outlast sqlite3_reset, while r ends
    // with each pass.
    sqlite3_bind_text(insert, 3, r.listed.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, r.colour.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, r.make.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, r.title.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::fprintf(stderr, "zelto-bench-data: insert: %s\n", sqlite3_errmsg(db));
      ok = false;
    }
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(insert);
  }
  // Must come before sqlite3_close, which fails while a statement is open; a null statement is
  // accepted.
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  // Creating the indexes after the load builds each one once instead of updating it on every
  // insert.
  if (ok && index) {
    for (const std::string& statement : zelto::bench::kIndexStatements)
      ok = ok && Exec(db, statement);
  }
  // Runs after the indexes exist so that the planner's statistics cover them too.
  ok = ok && Exec(db, "ANALYZE");
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (!ok || !zelto::fs::RenameFile(temp, path)) {
    zelto::fs::DiscardFile(temp);
    std::fprintf(stderr, "zelto-bench-data: %s not written\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteCsv(const std::string& path, int rows) {
  std::string text;
  // An estimate only: "1,19200,2014-07-31,Silver,Volvo,Volvo Coupe" with its newline takes 44
  // bytes, and longer rows merely make the string grow.
  text.reserve(static_cast<std::size_t>(rows) * 48);
  for (int id = 1; id <= rows; ++id) {
    BenchRow r = MakeRow(id, kBenchSeed);
    // No value holds a comma or a quote.
    text += std::to_string(r.id) + "," + std::to_string(r.price) + "," + r.listed + "," + r.colour +
            "," + r.make + "," + r.title + "\n";
  }
  if (!zelto::fs::WriteFileAtomic(path, text)) {
    std::fprintf(stderr, "zelto-bench-data: %s not written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = -1;
  std::string sqlitePath, csvPath, mapPath;
  bool index = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--index") {
      index = true;
    } else if (i + 1 < argc && a == "--rows") {
      // Text that is not a number gives 0, which the check below rejects, as it does the initial
      // -1.
      rows = std::atoi(argv[++i]);
    } else if (i + 1 < argc && a == "--sqlite") {
      sqlitePath = argv[++i];
    } else if (i + 1 < argc && a == "--csv") {
      csvPath = argv[++i];
    } else if (i + 1 < argc && a == "--value-map") {
      mapPath = argv[++i];
    } else {
      return Usage(("unknown or incomplete argument " + a).c_str());
    }
  }
  // The value map needs no row count, so it is handled before that check. One run writes one
  // output: the map wins over SQLite, and SQLite over CSV.
  if (!mapPath.empty()) {
    return zelto::fs::WriteFileAtomic(mapPath, zelto::bench::ValueMapJson()) ? 0 : 1;
  }
  if (rows < 1) return Usage("--rows needs a positive number");
  if (!sqlitePath.empty()) return WriteSqlite(sqlitePath, rows, index) ? 0 : 1;
  if (!csvPath.empty()) return WriteCsv(csvPath, rows) ? 0 : 1;
  return Usage("name an output");
}
