/*
 * Answers the RowDetail command by running a report form for one key and appending the resulting
 * page to the request. The required fields are checked first, and the form gets its settings and
 * optional fields before Run, since Run produces the page from them.
 */
#include "pages/row_detail_command.h"

#include <optional>
#include <string>

#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "pages/report_form.h"

namespace zelto {

void RowDetailCommand(CServerRequest& request) {
  // GetValue tells an absent field from an empty one, which is why each case has its own message.
  const std::optional<std::string> page = request.GetValue("PAGE");
  if (!page) return request.MessagePage("Page field not found.");
  if (page->empty()) return request.MessagePage("Report Form Name value not specified.");
  const std::optional<std::string> key = request.GetValue("KEY");
  if (!key) return request.MessagePage("Key field not found.");
  if (key->empty()) return request.MessagePage("Key field value not specified.");

  ReportForm form(request.programName, request.Settings().projectDirectory);
  const AdministratorSettings& administrator = request.Settings().administrator;
  form.SetEscapeValues(administrator.escapeDatabaseValues);
  form.SetTimeouts(
      DbTimeouts{administrator.loginTimeoutSeconds, administrator.queryTimeoutSeconds});
  if (std::optional<std::string> project = request.GetValue("PROJECT")) {
    form.SetRequestProject(*project);
  }
  if (std::optional<std::string> keyColumn = request.GetValue("KEYCOLUMN")) {
    form.SetRequestKeyColumn(*keyColumn);
  }
  // The cookie can hold the key list set by the results page, from which the neighbouring rows are
  // found.
  request.AppendPage(form.Run(*page, *key, request.cookie));
  form.Close();
}

}  // namespace zelto
