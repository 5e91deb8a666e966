// The file picker on Windows: the common Open dialog (COM), on a thread of its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shobjidl.h>

#include "platform/internal/file_picker_port.h"

namespace tessarine::platform {

namespace {

// With -1 as the length, `n` includes the terminating zero: an empty string gives 1 and a failure
// 0, and both return an empty string.
std::string toUtf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  // The last of the `n` bytes is the zero, which lands on the string's own terminator.
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The common Open dialog, filtered to PNG and JPEG, several files at once.
std::vector<std::string> runOpenDialog() {
  std::vector<std::string> paths;
  // Shell dialogs need a single-threaded apartment, and COM is set up per thread, so this runs on
  // the thread that shows the dialog.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    const COMDLG_FILTERSPEC filters[] = {{L"Pictures (PNG, JPEG)", L"*.png;*.jpg;*.jpeg"}};
    dialog->SetFileTypes(1, filters);
    dialog->SetTitle(L"Add a picture");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options; FOS_FORCEFILESYSTEM keeps out items that have no path
    // in the file system.
    dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
    // Show blocks until the dialog closes; a cancel counts as a failure here, so the list stays
    // empty.
    if (SUCCEEDED(dialog->Show(nullptr))) {
      IShellItemArray* items = nullptr;
      if (SUCCEEDED(dialog->GetResults(&items))) {
        DWORD count = 0;
        items->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
          IShellItem* item = nullptr;
          if (FAILED(items->GetItemAt(i, &item))) continue;
          PWSTR name = nullptr;
          if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
            paths.push_back(toUtf8(name));
            // The shell allocated the name and leaves it to the caller to free.
            CoTaskMemFree(name);
          }
          item->Release();
        }
        items->Release();
      }
    }
    dialog->Release();
  }
  // Only a successful CoInitializeEx is balanced, and only after the dialog is released.
  if (SUCCEEDED(init)) CoUninitialize();
  return paths;
}

class WindowsPicker : public detail::ThreadedPicker {
 public:
  bool Open() override {
    if (IsOpen()) return true;
    start([](detail::PickerState& state) {
      // The dialog runs without the lock, which is taken just to hand over the result, so the
      // state stays reachable while the dialog is up.
      std::vector<std::string> paths = runOpenDialog();
      std::lock_guard<std::mutex> lock(state.mutex);
      state.paths = std::move(paths);
      state.done = true;
    });
    // Success means only that the thread was started; a dialog that cannot be created ends as an
    // empty list.
    return true;
  }
};

}  // namespace

namespace detail {

// No picker program is looked for: Windows has its own dialog.
std::optional<std::vector<std::string>> PickerCommand(const std::string&) { return std::nullopt; }

std::unique_ptr<FilePicker> NewPortFilePicker() { return std::make_unique<WindowsPicker>(); }

}  // namespace detail

}  // namespace tessarine::platform
