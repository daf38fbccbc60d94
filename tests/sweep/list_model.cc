/*
 * Works out in the caller's process what a list would make a run do. The loader fills the global
 * RotationList; from it the names are resolved to host paths and one entry is drawn, and an early
 * end or a failure on the way becomes a value in the model. Because the list is global, it is
 * reset before the load and again once its count has been taken. The finished model is then judged
 * path by path against the kit's root.
 */
#include "sweep/list_model.h"

#include "dos/dos_names.h"
#include "failure/call_site.h"
#include "driver/end_run.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "list/rotation_list.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"

namespace sweep {

namespace {

// The host path `name` stands for, links followed; empty when it does not
// resolve.
std::string Resolved(host::FileServices& files, const std::string& name, dos::NameUse use) {
  host::Place place;
  try {
    // A critical error counts as a name that does not resolve, so one bad name does not cut the
    // model short.
    if (!dos::ResolveDosName(files, name, use, place).ok()) return {};
  } catch (const CriticalError&) {
    return {};
  }
  return place.path;
}

void AddResolved(host::FileServices& files, const std::string& name, dos::NameUse use,
                 std::vector<std::string>& paths) {
  if (std::string path = Resolved(files, name, use); !path.empty()) paths.push_back(path);
}

void AddNames(host::FileServices& files, ListModel& model) {
  AddResolved(files, RotationList.FirstTarget, dos::NameUse::kCreate, model.targets);
  AddResolved(files, RotationList.SecondTarget, dos::NameUse::kCreate, model.targets);
  // Takes all slots, whatever the count says, so SafeToRun also judges entries that the draw would
  // not pick.
  for (int slot = 1; slot <= MaxEntries; ++slot) {
    AddResolved(files, RotationList.FirstSources[static_cast<size_t>(slot)], dos::NameUse::kExisting, model.sources);
    AddResolved(files, RotationList.SecondSources[static_cast<size_t>(slot)], dos::NameUse::kExisting, model.sources);
  }
}

// The run's own draw, from a source started as the frozen clock starts a run.
void PickEntry(host::FileServices& files, ListModel& model) {
  if (!CanDrawEntry(RotationList.EntryCount)) return;
  RandomSource source = RandomSourceOfARun(kFrozenClockSeconds);
  model.picked = DrawEntry(source, RotationList.EntryCount);
  const auto slot = static_cast<size_t>(model.picked);
  // Unlike AddResolved, this keeps an empty path, so source and target stay in their places.
  model.copies[0] = {Resolved(files, RotationList.FirstSources[slot], dos::NameUse::kExisting),
                     Resolved(files, RotationList.FirstTarget, dos::NameUse::kCreate)};
  model.copies[1] = {Resolved(files, RotationList.SecondSources[slot], dos::NameUse::kExisting),
                     Resolved(files, RotationList.SecondTarget, dos::NameUse::kCreate)};
}

// Inside the kit, or a device that a run without a controlling terminal
// opens at no cost: the null device and the terminal, which it cannot open.
bool Harmless(const std::string& path, const std::string& root) {
  // The added slash keeps /tmp/kit2 from passing as inside /tmp/kit.
  return path.rfind(root + "/", 0) == 0 || path == "/dev/null" || path == "/dev/tty";
}

}  // namespace

ListModel ModelList(host::FileServices& files, const std::string& listName) {
  ListModel model;
  ResetRotationList();
  try {
    // When the loader throws, the next two steps are skipped: the model has no paths, and
    // SafeToRun accepts it.
    AtSite(CallSite::kDriverLoadList, [&] { LoadRotationList(files, listName); });
    AddNames(files, model);
    PickEntry(files, model);
  } catch (const ProgramEnd&) {
    model.end = ListModel::End::kLimit;
  } catch (const Failure& failure) {
    model.end = ListModel::End::kFailure;
    model.code = failure.code();
    model.location = failure.location();
  }
  model.count = RotationList.EntryCount;
  CloseListFileQuietly();
  ResetRotationList();
  return model;
}

bool SafeToRun(const ListModel& model, const std::string& root, const std::string& listPath, std::string& why) {
  for (const std::string& target : model.targets) {
    // The list lies inside the kit and would pass as harmless, hence its own test.
    if (Harmless(target, root) && target != listPath) continue;
    why = "target " + target;
    return false;
  }
  for (const std::string& source : model.sources) {
    if (Harmless(source, root)) continue;
    why = "source " + source;
    return false;
  }
  return true;
}

}  // namespace sweep
