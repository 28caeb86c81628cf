#include "pages/template_link.h"

namespace zelto {

std::string ValueLinkOpening(std::string_view value) {
  std::string html = "<a href=";
  if (value.find(':') == std::string_view::npos) {
    if (value.find('@') != std::string_view::npos) {
      html += "mailto:";
    } else {
      html += "http:";
      if (value.find('/') == std::string_view::npos) html += "//";
    }
  }
  html += value;
  html += ">";
  return html;
}

}  // namespace zelto
