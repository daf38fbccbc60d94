#include "host/account.h"

#include <unistd.h>

namespace host {

bool RunsAsRoot() { return geteuid() == 0; }

uid_t EffectiveUser() { return geteuid(); }

}  // namespace host
