// The two exports for programs rather than browsers: "Data" answers the ranked rows as
// tab-separated text (rank, then per data column its score and value), "ProjectInfo" the project's
// column names, grade thresholds and the place of the grade symbols. Both prepare the search as
// the results table does and write through the response, never an HTML page.
#pragma once

namespace zelto {

class CServerRequest;
class CResponse;

// "Data": the row count and a line per ranked row, "<rank>\t" then per data column
// "<score>\t<value>\t" (score -1 for a column without a target, "<NULL>" for an empty or NULL
// value). A failed preparation answers the preparation's message, a failed search "Bad result
// set", a row that cannot be selected ends the answer with "Unable to determine rank".
void DataCommand(CServerRequest& request, CResponse& response);

// "ProjectInfo": the number of data columns and their display names, the number of grades - 1 and
// their thresholds (the last grade has none), then the icon directory, symbol base name and
// extension. A failed preparation answers "Zelto Server Error: " and the preparation's message.
void ProjectInfoCommand(CServerRequest& request, CResponse& response);

}  // namespace zelto
