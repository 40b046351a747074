/*
 * Starts the running executable again through CreateProcessW, using its own path from
 * GetModuleFileNameW and the arguments joined into one command line. The process handle is kept so
 * that Wait, or else the destructor, waits for the child and closes the handle once.
 */
#include <windows.h>

#include "stress/child_process.h"

namespace kiv::test {

namespace {

class Win32Child : public ChildProcess {
 public:
  explicit Win32Child(HANDLE process) : process_(process) {}
  ~Win32Child() override {
    if (process_ != nullptr) Wait();
  }
  int Wait() override {
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_, &code)) {
      code = static_cast<DWORD>(-1);
    }
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
  }

 private:
  HANDLE process_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::StartSelf(const std::vector<std::string>& arguments) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, so nothing is started.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring line = L"\"" + std::wstring(self, length) + L"\"";
  // Each byte is widened to one UTF-16 unit and nothing is quoted, which is why arguments must be
  // plain ASCII words.
  for (const std::string& argument : arguments) line += L" " + std::wstring(argument.begin(), argument.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return nullptr;
  }
  // Only the process handle is needed for waiting, so the thread handle is closed at once.
  CloseHandle(started.hThread);
  return std::make_unique<Win32Child>(started.hProcess);
}

}  // namespace kiv::test
