// placeholder: implemented by its owner
#include "commands.h"

namespace kalkulo::tool {
void registerQuoteCommand(CLI::App&, Action&) {}
}  // namespace kalkulo::tool
