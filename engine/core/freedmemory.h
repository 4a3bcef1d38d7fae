#pragma once

namespace kestrival {

/// @brief Hands the pages the allocator holds free back to the system. Lines of a session are
/// decoded on its reader thread, in that thread's own heap; once they are freed the allocator keeps
/// those pages for later, so a session that printed a flood would leave the process at its peak
/// size for the rest of its life. Costs a walk over the allocator's free lists; call it when a
/// burst of memory is known to be over, not routinely. A no-op where the C library has no such call.
void returnFreedMemory();

} // namespace kestrival
