// libFuzzer entry point; the work is in tests/support/fuzz_harness.h.
#include "support/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalkulo::fuzz::priceListInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
