/*
 * Hands out the open list file's bytes one at a time, refilling the buffer once all of it is used.
 * The end of data is final: with MoreData cleared, NextChar reads no more.
 */
#include "list/list_file.h"

#include "ground/raise.h"

std::optional<ListFileRecord> ListFile;

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

ListFileRecord& OpenFile() {
  if (!ListFile) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  return *ListFile;
}

void Refill(ListFileRecord& file) {
  size_t got = 0;
  const DosStatus status = file.Files->Read(file.Handle, file.Buffer.data(), file.BufferSize, got);
  if (!status.ok()) RaiseFailure(TransferFailure(status, file.RawDevice));
  // The keyboard and the serial ports have no end of data.
  if (got == 0 && file.Kind != ListFileKind::kDisk) RaiseFailure(FailureCode::kDeviceIoError);
  file.Filled = static_cast<uint16_t>(got);
  file.Position = 0;
  if (got == 0) file.MoreData = false;
}

}  // namespace

FailureCode TransferFailure(const DosStatus& status, bool characterDevice) {
  if (characterDevice) return FailureCode::kDeviceIoError;
  return status.sharing() ? FailureCode::kPermissionDenied : FailureCode::kPathFileAccessError;
}

int NextChar() {
  ListFileRecord& file = OpenFile();
  if (!file.MoreData) return kEndOfData;
  if (file.Position == file.Filled) Refill(file);
  // Tested again because a refill that got nothing has just cleared it.
  if (!file.MoreData) return kEndOfData;
  const uint8_t byte = file.Buffer[file.Position++];
  if (byte == kCtrlZ && !file.RawDevice) {
    file.MoreData = false;
    return kEndOfData;
  }
  if (byte == '\n') ++file.Line;
  return byte;
}

void UnreadChar() {
  ListFileRecord& file = OpenFile();
  // Valid only straight after NextChar gave a byte, since at Position 0 there is none to step back
  // to. Line is lowered so that an LF read twice counts once.
  if (file.Buffer[--file.Position] == '\n') --file.Line;
}
