// File services that fail chosen calls, each in one of the ways DOS tells
// apart, and count every call.  All other calls go to the services they
// wrap: the host's unless others are given.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "host/file_services.h"

namespace test {

/// The calls, as faults tell them apart: an open for reading and one for
/// writing in place are two.
enum class FileCall {
  kResolve, kList, kOpenRead, kOpenWrite, kCreate, kRename, kRemove, kMayOpen, kCopyAttributes,
  kFreeSpace, kRead, kWrite, kClose, kSetStamp, kSetOwnership, kSetTerminal, kLock,
};

struct Fault {
  enum class Kind { kRefusal, kShortTransfer, kHardware } kind = Kind::kRefusal;
  DosStatus status{kAccessDenied, kAccessDenied};
  CriticalError critical{};

  /// An ordinary refusal with DOS error `code` (and extended code `extended`).
  static Fault Refusal(uint16_t code, uint16_t extended = 0);
  /// A read or write that moves only half of what was asked (at least one
  /// byte less), as a full disk does.
  static Fault ShortTransfer();
  /// A hardware failure: DOS critical error `code`, on a disk or a device.
  static Fault Hardware(uint8_t code, bool disk = true);
};

class FaultyFileServices : public host::FileServices {
 public:
  FaultyFileServices() : own_(host::HostFiles()), real_(*own_) {}
  explicit FaultyFileServices(host::FileServices& real) : real_(real) {}

  /// Makes call number `nth` (from 1) of `call` fail with `fault`.
  void Fail(FileCall call, int nth, Fault fault) { faults_[{call, nth}] = fault; }
  /// Makes every call of `call` from number `nth` on fail with `fault`.
  void FailFrom(FileCall call, int nth, Fault fault) { from_[call] = {nth, fault}; }
  /// Runs `act` just before call number `nth` of `call` is made: what
  /// another process does meanwhile.
  void Before(FileCall call, int nth, std::function<void()> act) { before_[{call, nth}] = std::move(act); }
  /// How many times `call` was made.
  int Count(FileCall call) const;

  DosStatus Resolve(const host::Place* from, std::string_view path, host::Place& place) override;
  DosStatus List(const host::Place& directory, const std::vector<std::string>*& names) override;
  void DropPlaces() override { real_.DropPlaces(); }
  void Forget(const host::Place& directory) override { real_.Forget(directory); }
  DosStatus Open(const host::Place& place, host::Access access, host::Handle& handle,
                       FileIdentity& opened) override;
  DosStatus Create(const host::Place& place, std::string_view name, uint32_t mode, host::Place& made,
                         host::Handle& handle) override;
  DosStatus Rename(const host::Place& from, const host::Place& to) override;
  DosStatus Remove(const host::Place& place) override;
  DosStatus MayOpen(const host::Place& place, host::Access access) override;
  DosStatus CopyAttributes(const host::Place& from, host::Handle to) override;
  DosStatus FreeSpace(const host::Place& place, FreeRoom& room) override;
  void RemoveOnEndSignal(const host::Place* place) override { real_.RemoveOnEndSignal(place); }
  DosStatus Lock(const host::Place& directory, host::Handle& lock) override;
  DosStatus Read(host::Handle handle, void* buffer, size_t size, size_t& got) override;
  DosStatus Write(host::Handle handle, const void* buffer, size_t size, size_t& put) override;
  DosStatus Close(host::Handle handle) override;
  DosStatus SetStamp(host::Handle handle, const FileStamp& stamp) override;
  DosStatus SetOwnership(host::Handle handle, const FileIdentity& identity) override;
  DosStatus SetTerminal(host::Handle handle, const host::SerialSettings* settings) override;

 private:
  // Counts the call; returns the fault due for it, if any.  A hardware
  // fault is thrown here.
  const Fault* Due(FileCall call);

  std::unique_ptr<host::FileServices> own_;
  host::FileServices& real_;
  std::map<std::pair<FileCall, int>, Fault> faults_;
  std::map<FileCall, std::pair<int, Fault>> from_;
  std::map<std::pair<FileCall, int>, std::function<void()>> before_;
  std::map<FileCall, int> counts_;
};

}  // namespace test
