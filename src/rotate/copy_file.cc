#include "rotate/copy_file.h"

#include <array>
#include <string_view>

#include "host/file_services.h"
#include "host/process.h"
#include "rotate/source_opening.h"
#include "rotate/target_replacement.h"

namespace {

/// The copy reads and writes blocks of this size.
constexpr size_t kCopyBlockSize = 4096;

// The transfer buffer and the source's stamp, shared by the copies, which
// never overlap.
std::array<unsigned char, kCopyBlockSize> CopyBuffer{};
host::FileStamp SavedStamp{};

struct OpenCopy {
  host::Handle source = host::kNoHandle;
  Replacement target;
};

// Reads blocks and writes each whole, until a read gives nothing or, once
// `whole` bytes are copied, gives less than a block: `whole` is a regular
// file's size when it was opened, since a file system may hand out any read
// in pieces, and 0 for a device, whose first short read is its end.
// `copied` counts the bytes; false when a read fails or a write is refused
// or short.
bool TransferBlocks(host::Handle from, host::Handle to, uint64_t whole, uint64_t& copied) {
  copied = 0;
  for (;;) {
    size_t got = 0;
    if (!host::Files().Read(from, CopyBuffer.data(), kCopyBlockSize, got).ok()) return false;
    if (got == 0) return true;
    size_t put = 0;
    if (!host::Files().Write(to, CopyBuffer.data(), got, put).ok() || put != got) return false;
    copied += got;
    if (got < kCopyBlockSize && copied >= whole) return true;
  }
}

// True when the host's file-size limit (ulimit -f) is below the source's
// size: the copy could not be written whole, which is found before anything
// is written, as a disk too full for it would be.
bool BeyondFileSizeLimit(const host::FileIdentity& source) {
  return source.regular && source.size > host::FileSizeLimit();
}

void CloseSource(OpenCopy& copy) {
  const host::Handle source = copy.source;
  copy.source = host::kNoHandle;
  (void)host::Files().Close(source);  // a refused close of the source changes no result
}

// Closes both files, leaves the target as it was and gives the result -1.
int16_t Failed(OpenCopy& copy) {
  AbandonReplacement(copy.target);
  if (copy.source != host::kNoHandle) CloseSource(copy);
  return -1;
}

int16_t CopyFromOpenSource(OpenCopy& copy, std::string_view targetName) {
  host::FileIdentity source;
  if (!host::Files().Identify(copy.source, source).ok()) return Failed(copy);
  SavedStamp = source.stamp;
  // Judged again on the handle, in case the name changed after its look.
  if (MayWaitForEver(source) || BeyondFileSizeLimit(source)) return Failed(copy);
  if (!OpenReplacement(targetName, source, copy.target)) return Failed(copy);
  uint64_t copied = 0;
  if (!TransferBlocks(copy.source, copy.target.handle, source.size, copied)) return Failed(copy);
  CloseSource(copy);
  switch (CommitReplacement(copy.target, SavedStamp)) {
    case Commit::kDone:
      return 0;
    case Commit::kFailed:
      return Failed(copy);
    case Commit::kWriteInPlace:
      break;
  }
  // The target may not be renamed over: the complete stand-in is copied
  // into it, block by block in the same way.
  if (!ReopenInPlace(copy.target, copy.source)) return Failed(copy);
  uint64_t rewritten = 0;
  if (!TransferBlocks(copy.source, copy.target.handle, copied, rewritten)) return Failed(copy);
  CloseSource(copy);
  return CommitReplacement(copy.target, SavedStamp) == Commit::kDone ? 0 : Failed(copy);
}

}  // namespace

void CopyFile(const std::string& source, const std::string& target, int16_t& result) {
  OpenCopy copy;
  const host::DosStatus opened = OpenSource(source, copy.source);
  if (!opened.ok()) {
    result = static_cast<int16_t>(opened.code);
    return;
  }
  if (copy.source == host::kNoHandle) {  // a named pipe or a socket, never opened
    result = -1;
    return;
  }
  try {
    result = CopyFromOpenSource(copy, target);
  } catch (...) {
    Failed(copy);
    throw;
  }
}

void ResetCopyStorage() {
  CopyBuffer.fill(0);
  SavedStamp = {};
}
