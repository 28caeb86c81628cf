/*
 * Maps the type word of a published file to a fixed table row, and a row's directory values to
 * paths held by the request. A caller looks up the row first, then passes its target or created
 * entries to DirectoryPath.
 */
#include "publisher/file_kinds.h"

#include "platform/ascii_text.h"

namespace zelto {
namespace {

using K = KindDirectory;

// Only the first createdCount entries of a row count: an unused slot is zero-filled and would read
// as kProject with a null word. GRAPHIC lists the CGI directory before the graphics one, each with
// its own answer word.
const FileKind kKinds[] = {
    {"project", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"valuemap", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"icon", K::kIcons, {{K::kIcons, "ERROR1401"}}, 1},
    {"cgi", K::kCgi, {}, 0},
    {"header", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"footer", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"ROWDETAIL", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"FORM", K::kProjectWeb, {{K::kProjectWeb, "ERROR1403"}}, 1},
    {"TESTPAGE", K::kProjectWeb, {{K::kProjectWeb, "ERROR1403"}}, 1},
    {"TEMPLATE", K::kProject, {{K::kProject, "ERROR1400"}}, 1},
    {"HTML", K::kProjectWeb, {{K::kProjectWeb, "ERROR1403"}}, 1},
    {"GRAPHIC", K::kGraphics, {{K::kCgi, "ERROR1402"}, {K::kGraphics, "ERROR1404"}}, 2},
};

}  // namespace

// The result points into the static table, so it stays valid and is not to be freed.
const FileKind* FindFileKind(std::string_view type) {
  for (const FileKind& kind : kKinds) {
    if (EqualsIgnoreCase(type, kind.word)) return &kind;
  }
  return nullptr;
}

const std::string& DirectoryPath(const CPublishRequest& request, KindDirectory which) {
  switch (which) {
    case K::kProject:
      return request.projectDirectory;
    case K::kIcons:
      return request.iconsDirectory;
    case K::kCgi:
      return request.cgiDirectory;
    case K::kProjectWeb:
      return request.projectWebDirectory;
    case K::kGraphics:
      return request.graphicsDirectory;
  }
  return request.projectDirectory;
}

}  // namespace zelto
