// placeholder: implemented by its owner
#include "commands.h"

namespace kalkulo::tool {
void registerCheckCommand(CLI::App&, Action&) {}
}  // namespace kalkulo::tool
