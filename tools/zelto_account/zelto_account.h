// zelto-account: adds or changes a publisher account in the configuration file.
//
//   zelto-account [--config FILE] NAME
//
// FILE defaults to ZELTO_CONFIG, else /etc/zelto/zelto.conf. The password is read from standard
// input: without echo and asked twice when that is a terminal, else the first line (for scripts).
// The account is written as `NAME = HASH` (a yescrypt crypt(3) hash) in [Publishers], replacing a
// line of that name; the file is replaced whole by a rename, its other lines unchanged.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zelto {

// Exit code 0 when the account was written, 1 on failure, 2 for a usage error. `input` is the
// descriptor the password is read from.
int RunZeltoAccount(const std::vector<std::string>& args, int input, std::ostream& out,
                    std::ostream& err);

}  // namespace zelto
