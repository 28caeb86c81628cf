// The "Csv" command: the rows of the Json answer as RFC 4180 CSV (text/csv; charset=utf-8), for
// spreadsheets and data tools. A header row names the columns: "Rank", then each shown column by
// name, with a "NAME score" column after each column that has a target. Every row gives the
// integer rank, the stored values (numbers as numbers, dates and times in ISO 8601, NULL as an
// empty field, pictures as their address) and the exact scores. Fields holding a comma, a quote,
// CR or LF are quoted; lines end with CR LF. Content-Disposition names the file after the project
// (Cars/Cars gives Cars.csv). A failure answers the Json command's failure object with its CGI
// Status.
#pragma once

#include <string>
#include <string_view>

#include "cgi/server_request.h"

namespace zelto {

class CResponse;
struct SearchAnswer;

// The handler of "Csv". Never throws but for memory exhaustion.
void CsvCommand(CServerRequest& request, CResponse& response);

// The Csv form of a request that could not be read or completed.
void CsvFailure(RequestFailure failure, std::string_view message, CResponse& response);

// The CSV text of an answer that did not fail.
std::string SearchAnswerCsv(const SearchAnswer& answer);

// The file name of a project's CSV: its last name part with every character but letters, digits,
// '.', '_' and '-' as '_', then ".csv"; "search.csv" for an empty name.
std::string CsvFileName(std::string_view project);

}  // namespace zelto
