// File services that fail chosen calls, each in one of the ways DOS tells
// apart, and count every call.  All other calls go to the real services.
#pragma once

#include <map>
#include <utility>

#include "dos/file_services.h"

namespace test {

enum class FileCall {
  kOpenRead, kCreateNew, kCreateTruncate, kRead, kWrite, kClose, kSetStamp,
  kIdentify, kSetOwnership, kSetRawMode, kIdentifyPath, kMayWrite, kFollowLinks, kRename,
  kRemove, kListDirectory, kCurrentDirectory,
};

struct Fault {
  enum class Kind { kRefusal, kShortTransfer, kHardware } kind = Kind::kRefusal;
  dos::DosStatus status{dos::kAccessDenied, dos::kAccessDenied};
  dos::CriticalError critical{};

  /// An ordinary refusal with DOS error `code` (and extended code `extended`).
  static Fault Refusal(uint16_t code, uint16_t extended = 0);
  /// A read or write that moves only half of what was asked (at least one
  /// byte less), as a full disk does.
  static Fault ShortTransfer();
  /// A hardware failure: DOS critical error `code`, on a disk or a device.
  static Fault Hardware(uint8_t code, bool disk = true);
};

class FaultyFileServices : public dos::FileServices {
 public:
  explicit FaultyFileServices(dos::FileServices& real = dos::RealFiles()) : real_(real) {}

  /// Makes call number `nth` (from 1) of `call` fail with `fault`.
  void Fail(FileCall call, int nth, Fault fault) { faults_[{call, nth}] = fault; }
  /// Makes every call of `call` from number `nth` on fail with `fault`.
  void FailFrom(FileCall call, int nth, Fault fault) { from_[call] = {nth, fault}; }
  /// How many times `call` was made.
  int Count(FileCall call) const;

  dos::DosStatus OpenRead(const std::string& path, dos::Handle& handle) override;
  dos::DosStatus CreateNew(const std::string& path, uint32_t mode, dos::Handle& handle) override;
  dos::DosStatus CreateTruncate(const std::string& path, dos::Handle& handle) override;
  dos::DosStatus Read(dos::Handle handle, void* buffer, size_t size, size_t& got) override;
  dos::DosStatus Write(dos::Handle handle, const void* buffer, size_t size, size_t& put) override;
  dos::DosStatus Close(dos::Handle handle) override;
  dos::DosStatus SetStamp(dos::Handle handle, const dos::FileStamp& stamp) override;
  dos::DosStatus Identify(dos::Handle handle, dos::FileIdentity& identity) override;
  dos::DosStatus SetOwnership(dos::Handle handle, const dos::FileIdentity& identity) override;
  dos::DosStatus SetRawMode(dos::Handle handle) override;
  dos::DosStatus IdentifyPath(const std::string& path, dos::FileIdentity& identity) override;
  dos::DosStatus MayWrite(const std::string& path) override;
  dos::DosStatus FollowLinks(const std::string& path, std::string& resolved) override;
  dos::DosStatus Rename(const std::string& from, const std::string& to) override;
  dos::DosStatus Remove(const std::string& path) override;
  dos::DosStatus ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  dos::DosStatus CurrentDirectory(std::string& path) override;

 private:
  // Counts the call; returns the fault due for it, if any.  A hardware
  // fault is thrown here.
  const Fault* Due(FileCall call);

  dos::FileServices& real_;
  std::map<std::pair<FileCall, int>, Fault> faults_;
  std::map<FileCall, std::pair<int, Fault>> from_;
  std::map<FileCall, int> counts_;
};

}  // namespace test
