// The help of zelto-project: one entry per command with its usage lines and what it does, the
// whole help built from them, and the version line. `zelto-project --help` shows every command,
// `zelto-project COMMAND --help` (or `help COMMAND`) one.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace zelto {

// "zelto-project 2.5 (Build 440)".
std::string ZeltoProjectVersion();

// Every command's usage and description, with the version and the general options.
void WriteHelp(std::ostream& out);
// One command's; false (nothing written) when `command` is not one.
bool WriteCommandHelp(std::ostream& out, std::string_view command);
// The usage lines of one command (all commands' for an unknown one), for a wrong command line.
std::string CommandUsage(std::string_view command);

// True when `arg` asks for help ("--help", "-h") or the version ("--version", "-V").
bool IsHelpOption(std::string_view arg);
bool IsVersionOption(std::string_view arg);

}  // namespace zelto
