// placeholder: implemented by its owner
#include "commands.h"

namespace kalkulo::tool {
void registerCryptCommands(CLI::App&, Action&) {}
}  // namespace kalkulo::tool
