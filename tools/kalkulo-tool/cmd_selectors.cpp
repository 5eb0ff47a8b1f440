// placeholder: implemented by its owner
#include "commands.h"

namespace kalkulo::tool {
void registerSelectorsCommand(CLI::App&, Action&) {}
}  // namespace kalkulo::tool
