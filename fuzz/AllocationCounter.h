// Counts the bytes held through operator new, for programs that link AllocationCounter.cpp
// (which replaces the global operator new and delete). Memory that libraries take with malloc
// directly (zlib, libpng, Qt's own buffers) is not counted.
#pragma once

#include <cstdint>

namespace allocation_counter {

// Bytes held now.
int64_t Current();
// The most bytes held at once since the last ResetPeak.
int64_t Peak();
// Starts a new peak from what is held now.
void ResetPeak();

} // namespace allocation_counter
