#include "host/account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

std::string Why(const char* call, int err) { return std::string(call) + ": " + std::strerror(err); }

// The account database's entry for `user`: its primary group and its
// groups; false when it has none.
bool Groups(uid_t user, gid_t& primary, std::vector<gid_t>& groups) {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  while (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
  if (found == nullptr) return false;
  primary = entry.pw_gid;
  int count = 32;
  groups.resize(static_cast<size_t>(count));
  // Too small a list gives the count it needs; the room offered grows each time.
  while (getgrouplist(entry.pw_name, primary, groups.data(), &count) < 0) {
    groups.resize(std::max(static_cast<size_t>(count), 2 * groups.size()));
    count = static_cast<int>(groups.size());
  }
  groups.resize(static_cast<size_t>(count));
  return true;
}

}  // namespace

bool RunsAsRoot() { return geteuid() == 0; }
uid_t EffectiveUser() { return geteuid(); }

std::string TakeOnAccount(uid_t user) {
  gid_t primary = 0;
  std::vector<gid_t> groups;
  if (!Groups(user, primary, groups)) return std::string(kNoAccount);
  // Groups first: once the user is no longer root they cannot be changed.
  if (setgroups(groups.size(), groups.data()) != 0) return Why("setgroups", errno);
  if (setresgid(primary, primary, primary) != 0) return Why("setresgid", errno);
  if (setresuid(user, user, user) != 0) return Why("setresuid", errno);
  uid_t real = 0, effective = 0, saved = 0;
  if (getresuid(&real, &effective, &saved) != 0 || real != user || effective != user || saved != user)
    return Why("getresuid", EPERM);
  if (user != 0 && setuid(0) == 0) return Why("setuid", EPERM);
  return {};
}

}  // namespace host
