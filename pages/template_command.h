// The "Template" command: a designer's HTML template (a ".htz" file in the project directory or
// the project's own folder) filled with the ranked rows of the request's search. See
// pages/template_page.h for the engine and its tags.
//
// Files a request names stay inside the project directory: a PAGE that is absolute, names a drive
// or has a ".." component is refused like a missing file, and a project file (".zlt") is never
// shown as a template.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

class CResponse;
class CServerRequest;

// The handler for the command table: writes the page into `response`. Never throws.
void TemplateCommand(CServerRequest& request, CResponse& response);

// The page for a template text already read (`pageName` as the PAGE parameter gave it, ".htz"
// appended when it holds no "."): reads the other page parameters, undoes the editors' escapes
// inside tags, substitutes the request's values, scans the text and sets the keys cookie. Used by
// TemplateCommand after it found the file, and by the fuzzer.
void RenderTemplateText(CServerRequest& request, CResponse& response, std::string_view pageName,
                        std::string text);

}  // namespace zelto
