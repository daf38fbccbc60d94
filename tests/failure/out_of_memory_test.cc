// Memory that runs out: the reserve lets the first failed allocation be
// raised as an exhausted heap; once it is spent, the next ends the process
// by its last word.  Taken again, the reserve starts afresh.
#include "failure/out_of_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <new>

namespace {

[[noreturn]] void LastWord() {
  (void)!write(STDERR_FILENO, "last word\n", 10);
  _exit(3);
}

// Asks the allocator's handler as a failed allocation does: true where it
// raised the failure, so that the allocation may be given up.
bool Raised() {
  try {
    std::get_new_handler()();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

TEST(MemoryReserve, EachReserveRaisesOneFailureThenTheLastWordEnds) {
  EXPECT_EXIT(
      {
        KeepMemoryReserve(LastWord);
        if (!Raised()) _exit(1);
        KeepMemoryReserve(LastWord);  // taken again: a reserve of its own
        if (!Raised()) _exit(1);
        (void)!write(STDERR_FILENO, "raised twice\n", 13);
        (void)Raised();  // the reserve spent: the last word ends the process
        _exit(2);
      },
      ::testing::ExitedWithCode(3), "raised twice\nlast word");
}

}  // namespace
