// The sub-commands of kalkulo-tool. Each registers itself on the parser and
// sets `run` to the action chosen; the action returns the exit code:
// 0 done, 1 bad input (message on stderr), 2 usage.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace kalkulo::tool {

inline constexpr int ExitDone = 0;
inline constexpr int ExitBadInput = 1;
inline constexpr int ExitUsage = 2;

using Action = std::function<int()>;

void registerCryptCommands(CLI::App& app, Action& run);      // encrypt, decrypt, keygen, sign
void registerCheckCommand(CLI::App& app, Action& run);       // check
void registerSelectorsCommand(CLI::App& app, Action& run);   // selectors
void registerQuoteCommand(CLI::App& app, Action& run);       // quote
void registerCompareCommand(CLI::App& app, Action& run);     // compare
void registerDiffCommand(CLI::App& app, Action& run);        // diff
void registerPublishCommand(CLI::App& app, Action& run);     // publish
void registerAvailabilityCommand(CLI::App& app, Action& run);  // publish-availability
void registerStatusCommand(CLI::App& app, Action& run);      // status

}  // namespace kalkulo::tool
