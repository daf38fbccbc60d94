#include "support/faulty_file_services.h"

namespace test {

using host::DosStatus;
using host::Handle;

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

int FaultyFileServices::Count(FileCall call) const {
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

const Fault* FaultyFileServices::Due(FileCall call) {
  int n = ++counts_[call];
  const Fault* fault = nullptr;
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

DosStatus FaultyFileServices::OpenRead(const std::string& path, Handle& handle) {
  KESTRUNE_REFUSE(FileCall::kOpenRead);
  return real_.OpenRead(path, handle);
}

DosStatus FaultyFileServices::CreateNew(const std::string& path, uint32_t mode, Handle& handle) {
  KESTRUNE_REFUSE(FileCall::kCreateNew);
  return real_.CreateNew(path, mode, handle);
}

DosStatus FaultyFileServices::OpenTruncate(const std::string& path, Handle& handle) {
  KESTRUNE_REFUSE(FileCall::kOpenTruncate);
  return real_.OpenTruncate(path, handle);
}

DosStatus FaultyFileServices::OpenSerialPort(const std::string& device, const host::SerialSettings& settings,
                                             Handle& handle) {
  KESTRUNE_REFUSE(FileCall::kOpenSerialPort);
  return real_.OpenSerialPort(device, settings, handle);
}

DosStatus FaultyFileServices::Read(Handle handle, void* buffer, size_t size, size_t& got) {
  const Fault* fault = Due(FileCall::kRead);
  if (fault && fault->kind == Fault::Kind::kRefusal) return fault->status;
  if (fault && size > 1) size = size / 2;
  return real_.Read(handle, buffer, size, got);
}

DosStatus FaultyFileServices::Write(Handle handle, const void* buffer, size_t size, size_t& put) {
  const Fault* fault = Due(FileCall::kWrite);
  if (fault && fault->kind == Fault::Kind::kRefusal) return fault->status;
  if (fault) {
    if (size == 0) return real_.Write(handle, buffer, 0, put);
    return real_.Write(handle, buffer, size / 2, put);  // at least one byte short
  }
  return real_.Write(handle, buffer, size, put);
}

DosStatus FaultyFileServices::Close(Handle handle) {
  const Fault* fault = Due(FileCall::kClose);
  DosStatus status = real_.Close(handle);  // the handle is released whatever is reported
  return fault && fault->kind == Fault::Kind::kRefusal ? fault->status : status;
}

DosStatus FaultyFileServices::SetStamp(Handle handle, const host::FileStamp& stamp) {
  KESTRUNE_REFUSE(FileCall::kSetStamp);
  return real_.SetStamp(handle, stamp);
}

DosStatus FaultyFileServices::Identify(Handle handle, host::FileIdentity& identity) {
  KESTRUNE_REFUSE(FileCall::kIdentify);
  return real_.Identify(handle, identity);
}

DosStatus FaultyFileServices::SetOwnership(Handle handle, const host::FileIdentity& identity) {
  KESTRUNE_REFUSE(FileCall::kSetOwnership);
  return real_.SetOwnership(handle, identity);
}

DosStatus FaultyFileServices::SetRawMode(Handle handle) {
  KESTRUNE_REFUSE(FileCall::kSetRawMode);
  return real_.SetRawMode(handle);
}

DosStatus FaultyFileServices::CopyAttributes(const std::string& from, Handle to) {
  KESTRUNE_REFUSE(FileCall::kCopyAttributes);
  return real_.CopyAttributes(from, to);
}

DosStatus FaultyFileServices::WritableByOthers(Handle handle, bool& others) {
  KESTRUNE_REFUSE(FileCall::kWritableByOthers);
  return real_.WritableByOthers(handle, others);
}

DosStatus FaultyFileServices::IdentifyPath(const std::string& path, host::FileIdentity& identity) {
  KESTRUNE_REFUSE(FileCall::kIdentifyPath);
  return real_.IdentifyPath(path, identity);
}

DosStatus FaultyFileServices::MayWrite(const std::string& path) {
  KESTRUNE_REFUSE(FileCall::kMayWrite);
  return real_.MayWrite(path);
}

DosStatus FaultyFileServices::FollowLinks(const std::string& path, std::string& resolved) {
  KESTRUNE_REFUSE(FileCall::kFollowLinks);
  return real_.FollowLinks(path, resolved);
}

DosStatus FaultyFileServices::Rename(const std::string& from, const std::string& to) {
  KESTRUNE_REFUSE(FileCall::kRename);
  return real_.Rename(from, to);
}

DosStatus FaultyFileServices::Remove(const std::string& path) {
  KESTRUNE_REFUSE(FileCall::kRemove);
  return real_.Remove(path);
}

DosStatus FaultyFileServices::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  KESTRUNE_REFUSE(FileCall::kListDirectory);
  return real_.ListDirectory(path, names);
}

bool FaultyFileServices::TakeRefusedLink(host::RefusedLink& link) { return real_.TakeRefusedLink(link); }

DosStatus FaultyFileServices::CurrentDirectory(std::string& path) {
  KESTRUNE_REFUSE(FileCall::kCurrentDirectory);
  return real_.CurrentDirectory(path);
}

#undef KESTRUNE_REFUSE

}  // namespace test
