/*
 * Calls glibc's malloc_trim(0) on glibc builds; elsewhere the function does nothing.
 */
#include "engine/core/freedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrival {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace kestrival
