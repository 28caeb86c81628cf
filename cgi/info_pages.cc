/*
 * Builds small HTML pages by appending fixed pieces and the caller's text to one string. The
 * message page takes its frame from HtmlPageOpening and kHtmlPageClosing, while the About page
 * writes its own. Names, titles and messages go in without HTML escaping, so callers must pass
 * text that is ready to stand in a page.
 */
#include "cgi/info_pages.h"

namespace zelto {

// The string_view is made a std::string first, because operator+ does not join a literal with a
// string_view.
std::string VersionText() { return "Version " + std::string(kZeltoVersion); }

std::string AboutPageHtml(std::string_view productName) {
  std::string page;
  page += "<html>\n";
  page += "<title>About ";
  page += productName;
  page += "</title>";
  page +=
      "<body background=\"/ZeltoGraphics/r7rback.gif\" bgcolor=\"#FFFFFF\" text=\"#000000\" "
      "link=\"#0000FF\" vlink=\"#C000C0\" alink=\"#FF0000\">";
  page += "<p align=center><img src=\"/ZeltoGraphics/generic.gif\" align=bottom><br>";
  page += "<font size=5><b>";
  page += productName;
  page += "</b></font><br>";
  page += "<font size=4><font color = #0000ff><b>Version ";
  page += kZeltoVersion;
  page += "</b></font></font><br><br>";
  page += "<font size=-1>Copyright &copy; Tamb. All rights reserved.</font>";
  page += "</html>";
  return page;
}

std::string HtmlPageOpening(std::string_view title) {
  std::string opening = "<html><head>\n<title>";
  opening += title;
  opening += "</title>\n</head>\n<body>\n";
  return opening;
}

std::string MessagePageHtml(std::string_view name, std::string_view message) {
  std::string page = HtmlPageOpening(name);
  page += "<BR><B>";
  page += name;
  page += "</B><BR>";
  page += message;
  page += kHtmlPageClosing;
  return page;
}

}  // namespace zelto
