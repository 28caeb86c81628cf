#include "cgi/info_pages.h"

namespace zelto {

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

std::string MessagePageHtml(std::string_view name, std::string_view message) {
  std::string page;
  page += "<html><head>\n";
  page += "<title>";
  page += name;
  page += "</title>\n";
  page += "</head>\n<body>\n";
  page += "<BR><B>";
  page += name;
  page += "</B><BR>";
  page += message;
  page += "\n</body>\n";
  page += "</html>\n\n";
  return page;
}

}  // namespace zelto
