// The "Json" command: the search of the Table command's fields answered as one JSON object for
// front-ends written in JavaScript (application/json; charset=utf-8):
//
//   {"project": "Cars/Cars", "searched": true,
//    "targets": [{"column", "label", "field", "kind", "target", "importance", "weight",
//                 "operator", "bestOf"}, ...],
//    "notices": [{"kind", "column", "field", "value", "suggestions": [...], "text"}, ...],
//    "paging": {"start", "rows", "more", "ranked"},
//    "keyColumn": "Id",
//    "columns": [{"name", "label", "type", "scored"}, ...],
//    "rows": [{"number", "rank", "score", "grade", "key",
//              "cells": [{"value", "text", "score", "grade"}, ...]}, ...]}
//
// The schema is pages/search_answer.schema.json. A failure answers {"error": CODE, "status":
// STATUS, "message": TEXT} with the CGI Status of STATUS. The administrator's "Json Allow Origin"
// adds an Access-Control-Allow-Origin line to every Json answer. Inside strings '<', '>', '&' and
// '\'' are written as \u escapes.
#pragma once

#include <string>
#include <string_view>

#include "cgi/server_request.h"

namespace zelto {

class CResponse;
struct SearchAnswer;

// The handler of "Json". Never throws but for memory exhaustion.
void JsonCommand(CServerRequest& request, CResponse& response);

// The Json form of a request that could not be read or completed.
void JsonFailure(RequestFailure failure, std::string_view message, CResponse& response);

// The JSON text of an answer (its failure object when it failed).
std::string SearchAnswerJson(const SearchAnswer& answer);

}  // namespace zelto
