#include "list/list_owner.h"

#include <sys/stat.h>

#include <string>

#include "ground/host_path.h"
#include "ground/shown_text.h"
#include "host/account.h"
#include "host/dos_error.h"

namespace {

constexpr std::string_view kGiveIt =
    "; give the list to the board's account (chown), whose rights a run as root then takes on";
constexpr std::string_view kRunAsOwner = "; run the rotation as that account (the unit's User=, its crontab)";

constexpr std::string_view kTakeTheirWrite =
    "; take the others' write away (chmod go-w; setfacl -b), or run the rotation as that account (the unit's User=, "
    "its crontab)";

constexpr std::string_view kKeepItApart =
    "; keep the list under one name in a directory of its owner's, or run the rotation as that account (the "
    "unit's User=, its crontab)";

std::string User(uint32_t uid) { return "user " + std::to_string(uid); }

// Why a list of another account's may be a hard link that a third account
// put in its directory, or an empty text: as for the files a run uses.
std::string LinkedIn(const ListFileRecord& list) {
  const FileIdentity& holder = list.Place.holder;
  if (MayUseFile(0, list.Identity, holder)) return {};
  const std::string directory = "the directory " + ShownHostText(ParentPath(list.Place.path));
  const std::string owned = User(list.Identity.owner) + " owns it ";
  return (LinkedInByOthers(list.Identity, holder)
              ? owned + "and it has " + std::to_string(list.Identity.links) + " names, and another account may write " +
                    directory
              : owned + "but " + directory + " is " + User(holder.owner) + "'s") +
         ": it may be a hard link that another account made to that user's file";
}

// Why root alone could not have made `place` what it is (an account other
// than root may write it, or owns or may write a directory above it), or
// an empty text.  As OpenSSH and logrotate judge their files, but for a
// sticky directory such as /tmp, where the directory above the list is
// root's too: only the owner of an entry there may rename or remove it.
std::string OthersHand(host::FileServices& files, const host::Place& place) {
  if (WritableByOthers(place.identity))
    return "root owns it but another account may write it (a group or other write bit, or an ACL entry)";
  host::Place at = host::DirectoryPlace(place);
  for (;;) {
    const auto directory = [&] { return "the directory " + ShownHostText(at.path); };
    if (at.identity.owner != 0)
      return "root owns it but " + directory() + " above it is " + User(at.identity.owner) + "'s";
    if (WritableByOthers(at.identity) && !(at.identity.mode & S_ISVTX))
      return "root owns it but another account may write " + directory() + " above it";
    host::Place up;
    if (const DosStatus status = files.Resolve(&at, "..", up); !status.ok())
      return "the directory above " + ShownHostText(at.path) + " cannot be looked at" +
             (status.cause != 0 ? " (" + host::ErrorText(status.cause) + ")" : "");
    if (SameFile(up.identity, at.identity)) return {};
    at = std::move(up);
  }
}

}  // namespace

std::string ActForListOwner(host::FileServices& files, const ListFileRecord& list) {
  if (list.Kind != ListFileKind::kDisk || !list.Identity.regular || !host::RunsAsRoot()) return {};
  if (const uint32_t owner = list.Identity.owner; owner != 0) {
    if (const std::string why = LinkedIn(list); !why.empty()) return why + std::string(kKeepItApart);
    // Whoever may write it chooses what its owner's rights overwrite (an
    // account that may also rename it in can write its text in another's file).
    if (WritableByOthers(list.Identity))
      return User(owner) + " owns it but another account may write it (a group or other write bit, or an ACL entry)" +
             std::string(kTakeTheirWrite);
    files.DropPlaces();
    const std::string failed = host::TakeOnAccount(owner);
    if (failed.empty()) return failed;
    return "the identity of its owner (" + User(owner) + ") cannot be taken on: " + failed +
           std::string(failed == host::kNoAccount ? kGiveIt : kRunAsOwner);
  }
  const std::string why = OthersHand(files, list.Place);
  if (why.empty() || list.Identity.links == 1) return why.empty() ? why : why + std::string(kGiveIt);
  // A file of root's with other names may be one another account linked in: given away, it would be handed over.
  return why + ", and it has " + std::to_string(list.Identity.links) +
         " names: it may be a hard link that another account made to a file of root's; remove that name (rm), and "
         "keep root's list under one name in a directory only root may write";
}
