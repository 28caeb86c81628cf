#include "pages/template_link.h"

#include "text/link_address.h"

namespace zelto {

std::string ValueLinkOpening(std::string_view value) {
  std::string html = "<a href=";
  if (value.find(':') != std::string_view::npos) {
    // A value with a scheme of its own keeps it, and a scheme that runs code gets no link.
    if (!IsPermittedLinkAddress(value)) return std::string();
  } else {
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
