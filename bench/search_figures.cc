// zelto-bench-figures: the search server's Data command, answering with what the search did
// instead of its rows. It runs exactly as ZeltoSrv runs (CGI environment, configuration, project,
// search preparation, RunSearch) and writes one line:
//   fetched <rows fetched> ranked <rows answered> certified <0|1> planned <0|1> first <rank>
//   rank <rank> aims <ranks aimed at, comma-separated> statements <searching statements> rest <0|1>
// The benchmark prints the rows fetched beside the times it measures with ZeltoSrv itself. With
// ZELTO_BENCH_SQL in the environment the search's statements follow, one a line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cgi/response.h"
#include "cgi/server_entry.h"
#include "cgi/server_request.h"
#include "engine/request/search_preparation.h"
#include "engine/search_engine.h"

namespace {

void FiguresCommand(zelto::CServerRequest& request, zelto::CResponse& response) {
  if (!zelto::PrepareSearch(request)) {
    response.AppendText("error " + request.lastMessage + "\n");
    return;
  }
  zelto::CSearchEngine& engine = *request.engine;
  const zelto::SearchResult result = engine.RunSearch();
  if (!result.ok) {
    response.AppendText("error Bad result set\n");
    return;
  }
  const zelto::Certification& c = engine.certification();
  std::string aims;
  for (double aim : c.aims) {
    char one[32];
    std::snprintf(one, sizeof one, "%s%.4f", aims.empty() ? "" : ",", aim);
    aims += one;
  }
  char line[600];
  std::snprintf(line, sizeof line,
                "fetched %d ranked %d certified %d planned %d first %.4f rank %.4f aims %s "
                "statements %zu rest %d\n",
                engine.fetchedCount(), result.rankedCount, c.ran ? 1 : 0, c.planned ? 1 : 0,
                c.firstRank, c.rank, aims.empty() ? "-" : aims.c_str(), c.statements.size() + 1,
                c.fullScan ? 1 : 0);
  response.AppendText(line);
  // With ZELTO_BENCH_SQL set, the searching statements follow, one a line.
  if (std::getenv("ZELTO_BENCH_SQL") != nullptr) {
    response.AppendText(engine.statement() + "\n");
    for (const std::string& sql : c.statements) response.AppendText(sql + "\n");
  }
}

const zelto::ServerCommand kCommands[] = {
    {"Data", nullptr, &FiguresCommand},
};

}  // namespace

int main() {
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(zelto::RunServerRequest(input, kCommands));
  return 0;
}
