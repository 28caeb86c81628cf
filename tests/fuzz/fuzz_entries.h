// The entries that the fuzz targets of this folder and their corpus replay test share, one per
// reader of outside bytes. Each takes arbitrary bytes and returns 0; a crash, a hang, a sanitizer
// report or an escaping exception is a fault. None of them reaches a database or writes outside a
// scratch folder of its own: no project directory is configured, so requests stop before loading.
//
// Inputs that carry several texts split them at line feeds, in the order the entry names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto::fuzz {

// ZeltoSrv as a web server starts it: QUERY_STRING, HTTP_COOKIE, REQUEST_METHOD, then the body
// (with CONTENT_LENGTH its size), through the program entry and the real command table.
int ServerRequest(const std::uint8_t* data, std::size_t size);

// ZeltoPub's intake: the same four texts through the entry's reading of the request and the
// parameter parsing of the publisher, then the entry itself for the commands that write nothing.
int PublisherRequest(const std::uint8_t* data, std::size_t size);

// The configuration file's text: every key and value a program reads from it.
int ConfigurationText(const std::uint8_t* data, std::size_t size);

// A restriction template, then a parameter string: the template resolved with those fields, and
// the key restriction made from the parameters KEYCOLUMN and KEY.
int RestrictionTemplate(const std::uint8_t* data, std::size_t size);

// An uploaded file as ZeltoPub stores it (MIME parts, base64), decoded in place in a scratch
// folder.
int UploadText(const std::uint8_t* data, std::size_t size);

}  // namespace zelto::fuzz
