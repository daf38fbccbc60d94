/*
 * Wraps the real file services so that a test can make chosen calls fail. Each method first passes
 * its kind of call to Due, which counts it, runs any action set for that call and looks up a
 * planned fault. A refusal becomes the method's returned status, a hardware fault is thrown out of
 * Due, and a short transfer halves the size of a read or write. With no fault due, the call goes
 * to the real services unchanged.
 */
#include "support/faulty_file_services.h"

namespace test {

using host::Handle;

// An extended code of 0 means that it equals the plain code.
Fault Fault::Refusal(uint16_t code, uint16_t extended) {
  Fault fault;
  fault.kind = Kind::kRefusal;
  fault.status = {code, extended == 0 ? code : extended};
  return fault;
}

Fault Fault::ShortTransfer() {
  Fault fault;
  fault.kind = Kind::kShortTransfer;
  return fault;
}

Fault Fault::Hardware(uint8_t code, bool disk) {
  Fault fault;
  fault.kind = Kind::kHardware;
  fault.critical = {code, disk};
  return fault;
}

// Looks the kind up without adding it, so a kind not yet called gives 0. Calls that were made to
// fail are counted too.
int FaultyFileServices::Count(FileCall call) const {
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

const Fault* FaultyFileServices::Due(FileCall call) {
  // Counted before anything else, so the first call of a kind is number 1.
  int n = ++counts_[call];
  // The action runs before the lookups below, so a fault it plans for this same call already takes
  // effect.
  if (auto act = before_.find({call, n}); act != before_.end()) act->second();
  const Fault* fault = nullptr;
  // A fault planned for exactly this call wins over one that holds from a call onward: with the
  // latter set from 3, calls 1 and 2 pass and 3, 4 and later fail.
  if (auto exact = faults_.find({call, n}); exact != faults_.end()) fault = &exact->second;
  if (auto from = from_.find(call); fault == nullptr && from != from_.end() && n >= from->second.first)
    fault = &from->second.second;
  if (fault != nullptr && fault->kind == Fault::Kind::kHardware) throw fault->critical;
  return fault;
}

// A refusal stops the call before the real services see it.
#define KESTRUNE_REFUSE(call)                                                        \
  if (const Fault* fault = Due(call); fault && fault->kind == Fault::Kind::kRefusal) \
    return fault->status

DosStatus FaultyFileServices::Resolve(const host::Place* from, std::string_view path, host::Place& place) {
  KESTRUNE_REFUSE(FileCall::kResolve);
  return real_.Resolve(from, path, place);
}

DosStatus FaultyFileServices::Lock(const host::Place& directory, host::Handle& lock) {
  KESTRUNE_REFUSE(FileCall::kLock);
  return real_.Lock(directory, lock);
}

DosStatus FaultyFileServices::List(const host::Place& directory, const std::vector<std::string>*& names) {
  KESTRUNE_REFUSE(FileCall::kList);
  return real_.List(directory, names);
}

DosStatus FaultyFileServices::Open(const host::Place& place, host::Access access, Handle& handle,
                                   FileIdentity& opened) {
  // Opens for reading and for writing are numbered apart, so a fault on one kind leaves the count
  // of the other alone.
  KESTRUNE_REFUSE(access == host::Access::kRead ? FileCall::kOpenRead : FileCall::kOpenWrite);
  return real_.Open(place, access, handle, opened);
}

DosStatus FaultyFileServices::Create(const host::Place& place, std::string_view name, uint32_t mode,
                                     host::Place& made, Handle& handle) {
  KESTRUNE_REFUSE(FileCall::kCreate);
  return real_.Create(place, name, mode, made, handle);
}

DosStatus FaultyFileServices::Rename(const host::Place& from, const host::Place& to) {
  KESTRUNE_REFUSE(FileCall::kRename);
  return real_.Rename(from, to);
}

DosStatus FaultyFileServices::Remove(const host::Place& place) {
  KESTRUNE_REFUSE(FileCall::kRemove);
  return real_.Remove(place);
}

DosStatus FaultyFileServices::MayOpen(const host::Place& place, host::Access access) {
  KESTRUNE_REFUSE(FileCall::kMayOpen);
  return real_.MayOpen(place, access);
}

DosStatus FaultyFileServices::FreeSpace(const host::Place& place, FreeRoom& room) {
  KESTRUNE_REFUSE(FileCall::kFreeSpace);
  return real_.FreeSpace(place, room);
}

DosStatus FaultyFileServices::CopyAttributes(const host::Place& from, Handle to) {
  KESTRUNE_REFUSE(FileCall::kCopyAttributes);
  return real_.CopyAttributes(from, to);
}

DosStatus FaultyFileServices::Read(Handle handle, void* buffer, size_t size, size_t& got) {
  const Fault* fault = Due(FileCall::kRead);
  if (fault && fault->kind == Fault::Kind::kRefusal) return fault->status;
  // Only a short transfer gets this far: a read of 4096 asks for 2048. A read of 1 is left whole,
  // since halving it to 0 would look like the end of the file.
  if (fault && size > 1) size = size / 2;
  return real_.Read(handle, buffer, size, got);
}

DosStatus FaultyFileServices::Write(Handle handle, const void* buffer, size_t size, size_t& put) {
  const Fault* fault = Due(FileCall::kWrite);
  if (fault && fault->kind == Fault::Kind::kRefusal) return fault->status;
  if (fault) {
    if (size == 0) return real_.Write(handle, buffer, 0, put);
    // The status is the real one, so only put shows the shortfall; a write of 1 byte puts none.
    return real_.Write(handle, buffer, size / 2, put);  // at least one byte short
  }
  return real_.Write(handle, buffer, size, put);
}

DosStatus FaultyFileServices::Close(Handle handle) {
  // Due is asked first but a refusal is reported last, so a refused close, unlike other refused
  // calls, has reached the real services.
  const Fault* fault = Due(FileCall::kClose);
  DosStatus status = real_.Close(handle);  // the handle is released whatever is reported
  return fault && fault->kind == Fault::Kind::kRefusal ? fault->status : status;
}

DosStatus FaultyFileServices::SetStamp(Handle handle, const FileStamp& stamp) {
  KESTRUNE_REFUSE(FileCall::kSetStamp);
  return real_.SetStamp(handle, stamp);
}

DosStatus FaultyFileServices::SetOwnership(Handle handle, const FileIdentity& identity) {
  KESTRUNE_REFUSE(FileCall::kSetOwnership);
  return real_.SetOwnership(handle, identity);
}

DosStatus FaultyFileServices::SetTerminal(Handle handle, const host::SerialSettings* settings) {
  KESTRUNE_REFUSE(FileCall::kSetTerminal);
  return real_.SetTerminal(handle, settings);
}

#undef KESTRUNE_REFUSE

}  // namespace test
