// The "Template" command: a designer's HTML template (a ".htz" file in the project directory or
// the project's own folder) filled with the ranked rows of the request's search. See
// pages/template_page.h for the engine and its tags.
//
// Files a request names stay inside the project directory: a PAGE that is absolute, names a drive
// or has a ".." component is refused like a missing file, and a project file (".zlt") is never
// shown as a template.
#pragma once

namespace zelto {

class CResponse;
class CServerRequest;

// The handler for the command table: writes the page into `response`. Never throws.
void TemplateCommand(CServerRequest& request, CResponse& response);

}  // namespace zelto
