// Memory that runs out, wherever it does, ends a run with its report, never
// with an abort: a reserve kept from the start lets the first allocation
// that fails be raised as an exhausted heap (error 7 "Out of memory", by
// AtSite), with room left for the report and the end sequence; one that
// fails once the reserve is spent ends the process at once, by a last word
// written without allocating.
#pragma once

/// Takes the reserve and the allocator's handler over; `last`, which must not return, ends the process when even
/// the reserve is spent.
void KeepMemoryReserve(void (*last)());
