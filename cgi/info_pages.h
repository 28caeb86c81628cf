// The small fixed pages that both programs answer without a project: the About page, the
// version text and the message page, and the frame that the message and error pages share. The
// search server and the publisher differ only in the product name they show.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// The version string of both programs.
inline constexpr std::string_view kZeltoVersion = "2.5 (Build 440)";

// "Version 2.5 (Build 440)".
std::string VersionText();

// The About page of the product `productName` ("Zelto Server", "Zelto Publisher Server"): title
// "About <productName>", the two pictures under /ZeltoGraphics/, the name, version and copyright.
std::string AboutPageHtml(std::string_view productName);

// The frame of the message and error pages: the opening up to and including "<body>\n" with
// `title` as the page title, and the closing after the page's text.
std::string HtmlPageOpening(std::string_view title);
inline constexpr std::string_view kHtmlPageClosing = "\n</body>\n</html>\n\n";

// The message page with `name` as title and heading ("Zelto", "Zelto Publisher") around the
// message text, which is written unchanged.
std::string MessagePageHtml(std::string_view name, std::string_view message);

}  // namespace zelto
