// The libFuzzer entry of one target; the build names the target's body in
// VELLUMORA_FUZZ_FUNCTION.

#include "fuzz/FuzzTargets.h"

#ifndef VELLUMORA_FUZZ_FUNCTION
#error "VELLUMORA_FUZZ_FUNCTION names the target's body"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunFuzzInput(VELLUMORA_FUZZ_FUNCTION,
                 std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
