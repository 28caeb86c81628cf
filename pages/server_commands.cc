#include "pages/server_commands.h"

#include "engine/request/search_preparation.h"
#include "pages/binary_command.h"
#include "pages/csv_command.h"
#include "pages/data_export.h"
#include "pages/health_command.h"
#include "pages/json_command.h"
#include "pages/results_table.h"
#include "pages/row_detail_command.h"
#include "pages/template_command.h"

namespace zelto {
namespace {

// A command that searches, followed by the check whether its data source went away meanwhile
// (for the administrator's "Unavailable Status").
template <void (*Handler)(CServerRequest&)>
void Searching(CServerRequest& request) {
  Handler(request);
  NoteLostDataSource(request);
}
template <void (*Handler)(CServerRequest&, CResponse&)>
void Searching(CServerRequest& request, CResponse& response) {
  Handler(request, response);
  NoteLostDataSource(request);
}

// Handlers with a page-text channel append to the request's page; the others write the response.
// An entry without a handler answers "No Command Specified.".
const ServerCommand kCommands[] = {
    {"RowDetail", &RowDetailCommand, nullptr},      // page text: report form of one row
    {"Table", &Searching<&TableCommand>, nullptr},  // page text: results table with the form
    {"Data", nullptr, &Searching<&DataCommand>},    // response: ranked rows as tab-separated text
    {"ProjectInfo", nullptr, &ProjectInfoCommand},  // response: project columns and counts
    {"Binary", nullptr, &BinaryCommand},            // response: image from a binary column
    {"Template", nullptr, &Searching<&TemplateCommand>},  // response: page from an HTML template
    {"Health", nullptr, &HealthCommand},  // response: whether searches can be answered
    {"Json", nullptr, &Searching<&JsonCommand>, &JsonFailure},  // response: the search as JSON
    {"Csv", nullptr, &Searching<&CsvCommand>, &CsvFailure},     // response: ranked rows as CSV
    {"About", &AboutCommand, nullptr},
    {"Version", &VersionCommand, nullptr},
};

}  // namespace

std::span<const ServerCommand> ServerCommands() { return kCommands; }

}  // namespace zelto
