// Exports of the log file.
#include <cstdarg>
#include <cstdio>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "boundary/module_directory.h"
#include "log/log_file.h"

using kiv::boundary::Guarded;

extern "C" {

KIV_API int KIV_CALL KivLogcat(const KivWChar* format, ...) {
  if (format == nullptr) return 0;
  std::va_list args;
  va_start(args, format);
  const int result = Guarded(0, [&] {
    const kiv::WString message = kiv::platform::FormatWide(format, args, kiv::log::kMessageCapacity - 1);
    const auto path = kiv::boundary::DataFilePath(KIV_WTEXT("KivLogcat.txt"));
    if (!path) return 0;
    // As the C runtime's fclose: EOF when the line could not be handed over.
    return kiv::log::AppendLogLine(path->data(), message) == kiv::platform::AppendResult::kNotWritten ? EOF : 0;
  });
  va_end(args);
  return result;
}

}  // extern "C"
