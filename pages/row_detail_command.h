// The RowDetail command: one database row shown through the designer's report form
// (pages/report_form.h), with links to the first, previous, next and last row of the result the
// visitor came from. Request fields: PAGE (the form), KEY (the row's key value), PROJECT and
// KEYCOLUMN (both optional; a Project tag in the form replaces them). Answers into the page text.
#pragma once

namespace zelto {

class CServerRequest;

// Missing or empty PAGE or KEY answer with the message page: "Page field not found.",
// "Report Form Name value not specified.", "Key field not found.", "Key field value not
// specified.". Otherwise the report form's page.
void RowDetailCommand(CServerRequest& request);

}  // namespace zelto
