#include "failure/out_of_memory.h"

#include <cstdlib>
#include <new>

namespace {

// Enough for the exception in flight, the report and the end sequence.
constexpr size_t kReserveBytes = 64 * 1024;

// The memory reserve, and what ends the process once it is spent.
struct MemoryReserve {
  void* reserve = nullptr;
  void (*last)() = nullptr;
};

MemoryReserve memoryReserve;

void OnNoMemory() {
  if (memoryReserve.reserve != nullptr) {
    std::free(memoryReserve.reserve);
    memoryReserve.reserve = nullptr;
    throw std::bad_alloc();
  }
  memoryReserve.last();
  std::_Exit(1);  // `last` ends the process; were it to return, the process ends all the same
}

}  // namespace

void KeepMemoryReserve(void (*last)()) {
  memoryReserve.last = last;
  std::set_new_handler(OnNoMemory);
  std::free(memoryReserve.reserve);  // a reserve taken again starts afresh
  memoryReserve.reserve = std::malloc(kReserveBytes);
}
