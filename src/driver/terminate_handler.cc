// What ends a run that somehow escapes its end sequence.  Every failure is
// caught and reported before that could happen, so the handler only
// aborts; the library's own handler, which names the exception, would
// bring its symbol demangler into every start of the program.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
