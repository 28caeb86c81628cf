// Text operations shared by the page generators: percent-encoding of values put into links,
// escaping for HTML attribute values and text, undoing the escapes that HTML editors put into
// template tags, rewriting texts with NUL bytes stretch by stretch, joining a directory or URL
// prefix with a name, replacing a character, and the
// word for an importance weight. All work on 8-bit text (one byte a character) and cannot fail.
// Decoding of link values is UrlDecode of cgi/request_intake.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelto {

// Percent-encodes in place for use in a link: space -> '+', '%' -> "%%", the fifteen characters
// " # ' + < > [ \ ] ^ ` { | } ~ -> '%' and two lower-case hex digits; everything else (letters,
// digits, ! $ ( ) * , - . _, the reserved & / : ; = ? @, control bytes and bytes from 0x80 up)
// stays as it is.
void UrlEncode(std::string& text);

// A key or another value put into a link as one piece of its query: as UrlEncode, except that
// '%', '&', '=' and the bytes from 0x80 up become '%' and two lower-case hex digits too ("%25",
// "%26", "%3d", "%e9"), so that the piece arrives through every web server as it left and
// UrlDecode gives it back whole. A text without those bytes comes out as UrlEncode writes it.
std::string EncodeLinkPiece(std::string_view text);

// Every double quote becomes "&quot;"; nothing else changes.
std::string QuoteEscape(std::string_view text);
void QuoteEscapeInPlace(std::string& text);

// Escapes a visitor's value for HTML text or a quoted attribute: & < > " ' become entities.
std::string HtmlEscape(std::string_view text);
// HtmlEscape(text) appended to `out`.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// Inside braces only ('{' switches on before the character is handled, '}' switches off),
// "&quot;" becomes '"' and "%20" becomes ' ' (case-sensitive). Never lengthens the text.
void UnescapeTagText(char* buffer);
void UnescapeTagText(std::string& text);

// Runs `shrink`, an in-place rewrite of a NUL-terminated text that never lengthens it, on each
// NUL-free stretch of `text` on its own, and keeps the NUL bytes between the stretches.
void RewriteEachNulFreeStretch(std::string& text, void (*shrink)(char* buffer));

// Joins a directory or URL prefix and a name with exactly one separator between them ('\' and
// '/' both count); when one must be inserted it is '\'.
std::string JoinPath(std::string_view directory, std::string_view name);

// Replaces every byte `from` by `to`, in place.
void ReplaceChar(std::string& text, char from, char to);

}  // namespace zelto
