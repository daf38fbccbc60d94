#include "rotate/copy_file.h"

#include <array>
#include <string_view>

#include "host/file_services.h"
#include "host/process.h"
#include "rotate/source_plan.h"
#include "rotate/target_replacement.h"

namespace {

/// The copy reads and writes blocks of this size.
constexpr size_t kCopyBlockSize = 4096;

// The transfer buffer and the source's stamp, shared by the copies, which
// never overlap.
std::array<unsigned char, kCopyBlockSize> CopyBuffer{};
FileStamp SavedStamp{};

struct OpenCopy {
  host::FileServices& files;
  host::Handle source = host::kNoHandle;
  Replacement target;
};

// Reads blocks and writes each whole, until a read gives nothing or, once
// `whole` bytes are copied, gives less than a block: `whole` is a regular
// file's size when it was opened, since a file system may hand out any read
// in pieces, and 0 for a device, whose first short read is its end.
// `copied` counts the bytes; false when a read fails or a write is refused
// or short.  A hold of the ending signals ends once its bound has passed.
bool TransferBlocks(host::FileServices& files, host::Handle from, host::Handle to, uint64_t whole,
                    uint64_t& copied) {
  copied = 0;
  for (;;) {
    size_t got = 0;
    if (!files.Read(from, CopyBuffer.data(), kCopyBlockSize, got).ok()) return false;
    if (got == 0) return true;
    size_t put = 0;
    if (!files.Write(to, CopyBuffer.data(), got, put).ok() || put != got) return false;
    host::EndSignalHoldDue();
    copied += got;
    if (got < kCopyBlockSize && copied >= whole) return true;
  }
}

void CloseSource(OpenCopy& copy) {
  const host::Handle source = copy.source;
  copy.source = host::kNoHandle;
  (void)copy.files.Close(source);  // a refused close of the source changes no result
}

// Closes both files, leaves the target as it was and gives the result -1.
int16_t Failed(OpenCopy& copy) {
  AbandonReplacement(copy.files, copy.target);
  if (copy.source != host::kNoHandle) CloseSource(copy);
  return -1;
}

int16_t CopyFromOpenSource(OpenCopy& copy, const SourcePlan& plan, const FileIdentity& source,
                           std::string_view targetName) {
  SavedStamp = source.stamp;
  // Judged again on the handle: the file may have grown since its plan.
  if (BeyondLimit(source, plan.limit)) return Failed(copy);
  copy.target.plan = PlanReplacement(copy.files, targetName, &source);
  if (!OpenReplacement(copy.files, copy.target)) return Failed(copy);
  uint64_t copied = 0;
  if (!TransferBlocks(copy.files, copy.source, copy.target.handle, source.size, copied)) return Failed(copy);
  CloseSource(copy);
  switch (CommitReplacement(copy.files, copy.target, SavedStamp)) {
    case Commit::kDone:
      return 0;
    case Commit::kFailed:
      return Failed(copy);
    case Commit::kWriteInPlace:
      break;
  }
  // The target may not be renamed over: the complete stand-in is copied
  // into it, block by block in the same way.
  if (!ReopenInPlace(copy.files, copy.target, copy.source)) return Failed(copy);
  uint64_t rewritten = 0;
  if (!TransferBlocks(copy.files, copy.source, copy.target.handle, copied, rewritten)) return Failed(copy);
  CloseSource(copy);
  return CommitReplacement(copy.files, copy.target, SavedStamp) == Commit::kDone ? 0 : Failed(copy);
}

}  // namespace

void CopyFile(host::FileServices& files, const std::string& source, const std::string& target, int16_t& result) {
  const SourcePlan plan = PlanSource(files, source);
  if (const int16_t refused = plan.failure(); refused != 0) {
    result = refused;
    return;
  }
  OpenCopy copy{files, host::kNoHandle, {}};
  FileIdentity opened;
  if (const DosStatus status = files.Open(plan.place, host::Access::kRead, copy.source, opened); !status.ok()) {
    result = static_cast<int16_t>(status.code);
    return;
  }
  try {
    result = CopyFromOpenSource(copy, plan, opened, target);
  } catch (...) {
    Failed(copy);
    throw;
  }
}

void ResetCopyStorage() {
  CopyBuffer.fill(0);
  SavedStamp = {};
}
