// ZeltoSrv, the search server: one CGI request per process. The command table names the handler
// of every command word; an entry without a handler answers "No Command Specified.".
#include "cgi/server_entry.h"
#include "pages/binary_command.h"
#include "pages/data_export.h"
#include "pages/results_table.h"
#include "pages/row_detail_command.h"
#include "pages/template_command.h"

namespace {

using zelto::ServerCommand;

const ServerCommand kCommands[] = {
    {"RowDetail", &zelto::RowDetailCommand, nullptr},  // page text: report form of one row
    {"Table", &zelto::TableCommand, nullptr},  // page text: results table with the search form
    {"Data", nullptr, &zelto::DataCommand},    // response: ranked rows as tab-separated text
    {"ProjectInfo", nullptr, &zelto::ProjectInfoCommand},  // response: project columns and counts
    {"Binary", nullptr, &zelto::BinaryCommand},            // response: image from a binary column
    {"Template", nullptr, &zelto::TemplateCommand},  // response: page built from an HTML template
    {"About", &zelto::AboutCommand, nullptr},
    {"Version", &zelto::VersionCommand, nullptr},
};

}  // namespace

int main() {
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(zelto::RunServerRequest(input, kCommands));
  return 0;
}
