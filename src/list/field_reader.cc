#include "list/field_reader.h"

#include <utility>

#include "dos/dos_names.h"
#include "dos/serial_options.h"
#include "host/serial_port.h"
#include "ground/letter_case.h"
#include "ground/raise.h"
#include "list/full_path.h"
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
FailureCode OpenRefusal(const DosStatus& status) {
  if (status.code == kPathNotFound) return FailureCode::kPathNotFound;
  if (status.code == kAccessDenied) return TransferFailure(status, false);
  return FailureCode::kFileNotFound;
}

// The host's refusal to open the keyboard or a serial port: a device the
// host does not have is unavailable.
FailureCode DeviceRefusal(const DosStatus& status) {
  if (status.code == kFileNotFound || status.code == kPathNotFound) return FailureCode::kDeviceUnavailable;
  if (status.code == kAccessDenied) return TransferFailure(status, false);
  return FailureCode::kDeviceIoError;
}

ListFileRecord Record(host::FileServices& files, ListFileKind kind, std::string_view fullPath) {
  ListFileRecord file;
  file.Files = &files;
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
      (void)file.Files->Close(handle);
    } catch (...) {
    }
    throw;
  }
}

// A device hands out its bytes one at a time, a Ctrl-Z among them; a
// terminal is read raw, or as the serial port `settings` say.
void ByteByByte(ListFileRecord& file, const host::SerialSettings* settings) {
  if (!file.Files->SetTerminal(file.Handle, settings).ok()) RaiseFailure(FailureCode::kDeviceIoError);
  file.BufferSize = 1;
  file.RawDevice = true;
}

// Opens host device `device` for reading, as the keyboard or a serial port.
void OpenDeviceAs(host::FileServices& files, const char* dosName, ListFileKind kind, std::string_view name,
                  const host::SerialSettings* settings) {
  std::string device;
  dos::HostDevice(dosName, device);
  host::Place place;
  host::Handle handle = host::kNoHandle;
  DosStatus status = files.Resolve(nullptr, device, place);
  if (status.ok()) status = files.Open(place, host::Access::kRead, handle, place.identity);
  if (!status.ok()) RaiseFailure(DeviceRefusal(status));
  Adopt(handle, Record(files, kind, name), [&](ListFileRecord& file) { ByteByByte(file, settings); });
}

void OpenDevice(host::FileServices& files, const ColonDevice& device, std::string_view name) {
  host::SerialSettings settings;
  switch (device.use) {
    case DeviceUse::kKeyboard:
      return OpenDeviceAs(files, "CON", ListFileKind::kKeyboard, name, nullptr);
    case DeviceUse::kSerial1:
    case DeviceUse::kSerial2:
      if (!dos::ParseSerialOptions(name.substr(5), settings)) RaiseFailure(FailureCode::kBadFileName);
      if (device.use == DeviceUse::kSerial1) return OpenDeviceAs(files, "COM1", ListFileKind::kSerial1, name, &settings);
      return OpenDeviceAs(files, "COM2", ListFileKind::kSerial2, name, &settings);
    case DeviceUse::kOutputOnly:
      RaiseFailure(FailureCode::kBadFileMode);
    case DeviceUse::kUnavailable:
      RaiseFailure(FailureCode::kDeviceUnavailable);
  }
}

// A named pipe, a socket and a host device that no DOS device name stands
// for (/dev/zero, whatever it is called) are no list: a pipe may wait for
// ever and such a device need never end.  Access is refused.
void RefuseUnlessList(host::FileServices& files, const FileIdentity& identity) {
  if (WaitsForEver(identity) || (identity.characterDevice && !dos::IsDosDevice(files, identity)))
    RaiseFailure(FailureCode::kPathFileAccessError);
}

// The refusals that say the DOS form of a name finds no file.
bool FindsNoFile(FailureCode code) {
  return code == FailureCode::kFileNotFound || code == FailureCode::kPathNotFound || code == FailureCode::kBadFileName;
}

// Where `name` leads, and its full path: the DOS form's, or, when that
// finds no file, the host's for the name as typed, if it has one; the typed
// bytes are the shell's, so a UTF-8 name opens its file.  A refusal of
// either form that a link met names it in `refused`.
void ResolveListName(host::FileServices& files, std::string_view name, std::string_view asTyped,
                     std::string& fullPath, host::Place& place, std::optional<RefusedLink>* refused) {
  const auto raise = [&](const DosStatus& status, const host::Place& met) {
    if (refused) *refused = met.refused;
    RaiseFailure(OpenRefusal(status));
  };
  try {
    fullPath = MakeFullPath(files, name);
    const DosStatus status =
        dos::ResolveDosName(files, fullPath, dos::NameUse::kExisting, place, dos::NameSource::kCommandLine);
    if (!status.ok()) raise(status, place);
  } catch (const Failure& failure) {
    if (asTyped.empty() || !FindsNoFile(failure.code())) throw;
    host::Place typed;
    const DosStatus status = dos::ResolveTypedName(files, asTyped, typed);
    if (status.code == kAccessDenied) raise(status, typed);
    if (!status.ok()) throw;
    place = std::move(typed);
    fullPath = std::string(asTyped);
  }
}

// A name that the host resolves to a character device is read raw, one
// byte at a time.  The open handle is judged again: the open refuses
// another file than the one placed, and this is what it holds.
void OpenPath(host::FileServices& files, std::string_view name, std::string_view asTyped,
              std::optional<RefusedLink>* refused) {
  ListFileRecord file = Record(files, ListFileKind::kDisk, {});
  ResolveListName(files, name, asTyped, file.FullPath, file.Place, refused);
  RefuseUnlessList(files, file.Place.identity);
  host::Handle handle = host::kNoHandle;
  const DosStatus status = files.Open(file.Place, host::Access::kRead, handle, file.Identity);
  if (!status.ok()) RaiseFailure(OpenRefusal(status));
  Adopt(handle, std::move(file), [&](ListFileRecord& opened) {
    RefuseUnlessList(files, opened.Identity);
    if (opened.Identity.characterDevice) ByteByByte(opened, nullptr);
  });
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

void OpenListFile(host::FileServices& files, std::string_view name, std::string_view asTyped,
                  std::optional<RefusedLink>* refused) {
  if (name.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber);
  if (const ColonDevice* device = DeviceNamed(name)) return OpenDevice(files, *device, name);
  OpenPath(files, name, asTyped, refused);
}

std::string ReadStringField() { return TextValue(ScanField(ScanMode::kText)); }

float ReadNumberField(bool* digits, std::string* text) {
  ScannedField field = ScanField(ScanMode::kNumber);
  const float value = ParseNumber(field.text, digits);
  if (text) *text = std::move(field.text);
  return value;
}

void CloseListFile() {
  if (!ListFile) return;
  const host::Handle handle = ListFile->Handle;
  const bool characterDevice = ListFile->RawDevice;
  host::FileServices& files = *ListFile->Files;
  ListFile.reset();
  const DosStatus status = files.Close(handle);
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
