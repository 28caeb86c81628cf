// The administrator's limits and switches, read from the Administrator key of the configuration
// store once at the start of a request, before the body is read:
//
//   Request Body Limit      ZeltoSrv: largest request body in bytes            (1048576)
//   Request Parameter Limit ZeltoSrv: most name=value pairs in one request     (10000)
//   Publisher Body Limit    ZeltoPub: largest request body in bytes            (104857600)
//   Query Timeout           seconds a database statement may take, 0: no limit  (30)
//   Login Timeout           seconds a database connect may take, 0: no limit    (10)
//   Escape Database Values  nonzero: every database value in a page is HTML-escaped (0)
//   Unavailable Status      nonzero: a search page that cannot connect to its data source, or
//                           loses it, answers with "Status: 503 Service Unavailable"  (0)
//   Writing SQL Tags        nonzero: the statements of templates' SQL tags may write; every
//                           other database session of ZeltoSrv only reads all the same  (0)
//   Json Allow Origin       the origin named in an Access-Control-Allow-Origin line of the Json
//                           answer, for front-ends served elsewhere ("": no such line); a value
//                           holding a control character is taken as ""
//   Requests Per Process    FastCGI: requests one process answers before it starts afresh,
//                           0: no limit                                       (10000)
//   Connection Idle Time    FastCGI: seconds a database connection is kept unused between
//                           requests, 0: none is kept                          (60)
//
// A value that is missing, not a decimal number, or negative keeps its default (a limit of 0
// takes no body or no parameter at all).
#pragma once

#include <cstdint>
#include <string>

#include "platform/config_store.h"

namespace zelto {

struct AdministratorSettings {
  std::int64_t requestBodyLimit = 1 << 20;
  std::int64_t requestParameterLimit = 10000;
  std::int64_t publisherBodyLimit = 100 << 20;
  int queryTimeoutSeconds = 30;
  int loginTimeoutSeconds = 10;
  bool escapeDatabaseValues = false;
  bool writingSqlTags = false;
  bool unavailableStatus = false;
  std::string jsonAllowOrigin;
  std::int64_t requestsPerProcess = 10000;
  int connectionIdleSeconds = 60;
};

AdministratorSettings ReadAdministratorSettings(const config::ConfigStore& store);
// From the configuration store of this process (ZELTO_CONFIG or the default file).
AdministratorSettings ReadAdministratorSettings();

}  // namespace zelto
