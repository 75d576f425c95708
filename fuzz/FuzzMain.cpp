// The libFuzzer side of one fuzz target: RXX4_FUZZ_ENTRY names the entry point
// of FuzzEntries.h that the target drives. A false from it is a finding too.
#include "FuzzEntries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rxx4fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!rxx4fuzz::RXX4_FUZZ_ENTRY(data, size))
        __builtin_trap();
    return 0;
}
