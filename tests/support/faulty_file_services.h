// File services that fail chosen calls, each in one of the ways DOS tells
// apart, and count every call.  All other calls go to the real services.
#pragma once

#include <map>
#include <utility>

#include "host/file_services.h"

namespace test {

enum class FileCall {
  kOpenRead, kCreateNew, kOpenTruncate, kOpenSerialPort, kRead, kWrite, kClose, kSetStamp,
  kIdentify, kSetOwnership, kSetRawMode, kCopyAttributes, kWritableByOthers, kIdentifyPath, kMayWrite,
  kFollowLinks, kRename,
  kRemove, kListDirectory, kCurrentDirectory,
};

struct Fault {
  enum class Kind { kRefusal, kShortTransfer, kHardware } kind = Kind::kRefusal;
  host::DosStatus status{host::kAccessDenied, host::kAccessDenied};
  host::CriticalError critical{};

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
  explicit FaultyFileServices(host::FileServices& real = host::RealFiles()) : real_(real) {}

  /// Makes call number `nth` (from 1) of `call` fail with `fault`.
  void Fail(FileCall call, int nth, Fault fault) { faults_[{call, nth}] = fault; }
  /// Makes every call of `call` from number `nth` on fail with `fault`.
  void FailFrom(FileCall call, int nth, Fault fault) { from_[call] = {nth, fault}; }
  /// How many times `call` was made.
  int Count(FileCall call) const;

  host::DosStatus OpenRead(const std::string& path, host::Handle& handle) override;
  host::DosStatus CreateNew(const std::string& path, uint32_t mode, host::Handle& handle) override;
  host::DosStatus OpenTruncate(const std::string& path, host::Handle& handle) override;
  host::DosStatus OpenSerialPort(const std::string& device, const host::SerialSettings& settings,
                                 host::Handle& handle) override;
  host::DosStatus Read(host::Handle handle, void* buffer, size_t size, size_t& got) override;
  host::DosStatus Write(host::Handle handle, const void* buffer, size_t size, size_t& put) override;
  host::DosStatus Close(host::Handle handle) override;
  host::DosStatus SetStamp(host::Handle handle, const host::FileStamp& stamp) override;
  host::DosStatus Identify(host::Handle handle, host::FileIdentity& identity) override;
  host::DosStatus SetOwnership(host::Handle handle, const host::FileIdentity& identity) override;
  host::DosStatus SetRawMode(host::Handle handle) override;
  host::DosStatus CopyAttributes(const std::string& from, host::Handle to) override;
  host::DosStatus WritableByOthers(host::Handle handle, bool& others) override;
  host::DosStatus IdentifyPath(const std::string& path, host::FileIdentity& identity) override;
  host::DosStatus MayWrite(const std::string& path) override;
  host::DosStatus FollowLinks(const std::string& path, std::string& resolved) override;
  host::DosStatus Rename(const std::string& from, const std::string& to) override;
  host::DosStatus Remove(const std::string& path) override;
  host::DosStatus ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  bool TakeRefusedLink(host::RefusedLink& link) override;
  host::DosStatus CurrentDirectory(std::string& path) override;

 private:
  // Counts the call; returns the fault due for it, if any.  A hardware
  // fault is thrown here.
  const Fault* Due(FileCall call);

  host::FileServices& real_;
  std::map<std::pair<FileCall, int>, Fault> faults_;
  std::map<FileCall, std::pair<int, Fault>> from_;
  std::map<FileCall, int> counts_;
};

}  // namespace test
