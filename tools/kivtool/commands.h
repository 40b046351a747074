// The commands of kivtool, one family a file. Each takes the words after its
// name and returns the exit status.
#ifndef KIV_TOOLS_KIVTOOL_COMMANDS_H
#define KIV_TOOLS_KIVTOOL_COMMANDS_H

#include "tool_args.h"

namespace kiv::tool {

// The whole tool: the arguments after the program's name.
int Run(const Words& words);

int RunDat(const Words& words);         // dat_commands.cpp
int RunUsage(const Words& words);       // usage_commands.cpp
int RunMd5(const Words& words);         // digest_commands.cpp
int RunCrc(const Words& words);         // digest_commands.cpp
int RunEncrypt(const Words& words);     // cipher_commands.cpp
int RunDecrypt(const Words& words);     // cipher_commands.cpp
int RunPermission(const Words& words);  // lookup_commands.cpp
int RunRate(const Words& words);        // lookup_commands.cpp
int RunDriver(const Words& words);      // lookup_commands.cpp
int RunList(const Words& words);        // list_commands.cpp
int RunIni(const Words& words);         // ini_commands.cpp
int RunUnzip(const Words& words);       // unzip_commands.cpp

}  // namespace kiv::tool

#endif
