#include "list/field_reader.h"

#include "dos/dos_names.h"
#include "dos/serial_options.h"
#include "ground/letter_case.h"
#include "ground/raise.h"
#include "list/full_path.h"
#include "list/list_owner.h"
#include "list/list_file.h"
#include "list/parse_number.h"
#include "list/scan_field.h"

namespace {

enum class DeviceUse { kKeyboard, kSerial1, kSerial2, kOutputOnly, kUnavailable };

// The devices a list file name names with a colon in fifth place.
struct ColonDevice {
  std::string_view name;
  DeviceUse use;
};

constexpr ColonDevice kColonDevices[] = {
    {"KYBD", DeviceUse::kKeyboard},   {"COM1", DeviceUse::kSerial1},
    {"COM2", DeviceUse::kSerial2},    {"SCRN", DeviceUse::kOutputOnly},
    {"CONS", DeviceUse::kOutputOnly}, {"LPT1", DeviceUse::kOutputOnly},
    {"LPT2", DeviceUse::kOutputOnly}, {"LPT3", DeviceUse::kOutputOnly},
    {"PIPE", DeviceUse::kUnavailable},
};

// The device that `name` names with a colon in fifth place, if any.
const ColonDevice* DeviceNamed(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return nullptr;
  const std::string device = UpperCase(name.substr(0, 4));
  for (const ColonDevice& entry : kColonDevices)
    if (entry.name == device) return &entry;
  return nullptr;
}

// The host's refusal to open a path name.
FailureCode OpenRefusal(const host::DosStatus& status) {
  if (status.code == host::kPathNotFound) return FailureCode::kPathNotFound;
  if (status.code == host::kAccessDenied) return TransferFailure(status, false);
  return FailureCode::kFileNotFound;
}

// The host's refusal to open the keyboard or a serial port: a device the
// host does not have is unavailable.
FailureCode DeviceRefusal(const host::DosStatus& status) {
  if (status.code == host::kFileNotFound || status.code == host::kPathNotFound) return FailureCode::kDeviceUnavailable;
  if (status.code == host::kAccessDenied) return TransferFailure(status, false);
  return FailureCode::kDeviceIoError;
}

ListFileRecord Record(ListFileKind kind, std::string_view fullPath) {
  ListFileRecord file;
  file.Kind = kind;
  file.FullPath = std::string(fullPath);
  return file;
}

// Makes `handle` the open list file once `setUp` has run; a failure on the
// way closes the handle again.
template <class SetUp>
void Adopt(host::Handle handle, ListFileRecord file, SetUp&& setUp) {
  file.Handle = handle;
  try {
    setUp(file);
    ListFile = std::move(file);
  } catch (...) {
    // The failure on the way is the one reported; a refused close is not.
    try {
      (void)host::Files().Close(handle);
    } catch (...) {
    }
    throw;
  }
}

// A device hands out its bytes one at a time, a Ctrl-Z among them.
void ByteByByte(ListFileRecord& file) {
  file.BufferSize = 1;
  file.RawDevice = true;
}

void SetUpCharacterDevice(ListFileRecord& file) {
  if (!host::Files().SetRawMode(file.Handle).ok()) RaiseFailure(FailureCode::kDeviceIoError);
  ByteByByte(file);
}

void OpenKeyboard(std::string_view name) {
  std::string device;
  dos::HostDevice("CON", device);
  host::Handle handle = host::kNoHandle;
  const host::DosStatus status = host::Files().OpenRead(device, handle);
  if (!status.ok()) RaiseFailure(DeviceRefusal(status));
  Adopt(handle, Record(ListFileKind::kKeyboard, name), SetUpCharacterDevice);
}

void OpenSerial(std::string_view name, ListFileKind kind) {
  host::SerialSettings settings;
  if (!dos::ParseSerialOptions(name.substr(5), settings)) RaiseFailure(FailureCode::kBadFileName);
  std::string device;
  dos::HostDevice(kind == ListFileKind::kSerial1 ? "COM1" : "COM2", device);
  host::Handle handle = host::kNoHandle;
  const host::DosStatus status = host::Files().OpenSerialPort(device, settings, handle);
  if (!status.ok()) RaiseFailure(DeviceRefusal(status));
  Adopt(handle, Record(kind, name), ByteByByte);
}

void OpenDevice(const ColonDevice& device, std::string_view name) {
  switch (device.use) {
    case DeviceUse::kKeyboard:
      return OpenKeyboard(name);
    case DeviceUse::kSerial1:
      return OpenSerial(name, ListFileKind::kSerial1);
    case DeviceUse::kSerial2:
      return OpenSerial(name, ListFileKind::kSerial2);
    case DeviceUse::kOutputOnly:
      RaiseFailure(FailureCode::kBadFileMode);
    case DeviceUse::kUnavailable:
      RaiseFailure(FailureCode::kDeviceUnavailable);
  }
}

// A named pipe, a socket and a host device that no DOS device name stands
// for (/dev/zero, whatever it is called) are no list: a pipe may wait for
// ever and such a device need never end.  Access is refused.
void RefuseUnlessList(const host::FileIdentity& identity) {
  if (identity.fifo || identity.socket || (identity.characterDevice && !dos::IsDosDevice(identity)))
    RaiseFailure(FailureCode::kPathFileAccessError);
}

// A name that the host resolves to a character device is read raw, one
// byte at a time; a file, as its owner may read it (list_owner.h).  The
// open handle is judged again, in case the name was changed after its
// first look.
void SetUpOpened(ListFileRecord& file, std::string_view hostPath) {
  host::FileIdentity identity;
  const host::DosStatus status = host::Files().Identify(file.Handle, identity);
  if (!status.ok()) RaiseFailure(OpenRefusal(status));
  RefuseUnlessList(identity);
  if (identity.characterDevice) SetUpCharacterDevice(file);
  ActForListOwner(file.Handle, identity, hostPath);
}

// The refusals that say the DOS form of a name finds no file.
bool FindsNoFile(FailureCode code) {
  return code == FailureCode::kFileNotFound || code == FailureCode::kPathNotFound || code == FailureCode::kBadFileName;
}

// The full path of `name` and its host path: the DOS form's, or, when that
// finds no file, the host's for the name as typed, if it has one; the typed
// bytes are the shell's, so a UTF-8 name opens its file.
void ResolveListName(std::string_view name, std::string_view asTyped, std::string& fullPath,
                     std::string& hostPath) {
  try {
    fullPath = MakeFullPath(name);
    const host::DosStatus status =
        dos::ResolveDosName(fullPath, dos::NameUse::kExisting, hostPath, dos::NameSource::kCommandLine);
    if (!status.ok()) RaiseFailure(OpenRefusal(status));
  } catch (const Failure& failure) {
    if (asTyped.empty() || !FindsNoFile(failure.code()) ||
        !dos::ResolveTypedName(asTyped, hostPath).ok())
      throw;
    fullPath = std::string(asTyped);
  }
}

void OpenPath(std::string_view name, std::string_view asTyped) {
  std::string fullPath, hostPath;
  ResolveListName(name, asTyped, fullPath, hostPath);
  // Looked at before it is opened: a socket cannot be opened at all.
  host::FileIdentity seen;
  if (host::Files().IdentifyPath(hostPath, seen).ok()) RefuseUnlessList(seen);
  host::Handle handle = host::kNoHandle;
  const host::DosStatus status = host::Files().OpenRead(hostPath, handle);
  if (!status.ok()) RaiseFailure(OpenRefusal(status));
  Adopt(handle, Record(ListFileKind::kDisk, fullPath), [&](ListFileRecord& file) { SetUpOpened(file, hostPath); });
}

// An unquoted field loses its leading blanks and tabs and its trailing
// blanks (tabs stay).  If it then begins with a quotation mark, the value
// runs from there to the next one or to the end.
std::string TextValue(const ScannedField& field) {
  if (field.quoted) return field.text;
  std::string_view text = field.text;
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  if (text.front() != '"') return std::string(text);
  text.remove_prefix(1);
  return std::string(text.substr(0, text.find('"')));
}

}  // namespace

void OpenListFile(std::string_view name, std::string_view asTyped, std::optional<host::RefusedLink>* refused) {
  if (name.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (const ColonDevice* device = DeviceNamed(name)) return OpenDevice(*device, name);
  (void)host::LinkRefused();  // one met before is no concern of the list
  try {
    OpenPath(name, asTyped);
  } catch (const Failure&) {
    if (refused) *refused = host::LinkRefused();
    throw;
  }
}

std::string ReadStringField() { return TextValue(ScanField(ScanMode::kText)); }

float ReadNumberField() { return ParseNumber(ScanField(ScanMode::kNumber).text); }

void CloseListFile() {
  if (!ListFile) return;
  const host::Handle handle = ListFile->Handle;
  const bool characterDevice = ListFile->RawDevice;
  ListFile.reset();
  const host::DosStatus status = host::Files().Close(handle);
  if (!status.ok()) RaiseFailure(TransferFailure(status, characterDevice));
}

void CloseListFileQuietly() {
  try {
    CloseListFile();
  } catch (...) {
    // At the end of a run a refused close has nowhere left to be reported.
  }
  ListFile.reset();
}
