// Failure codes that platform operations deliver, and the exception that carries
// one from the failing operation to the step that performed it.
#pragma once

namespace fxref {

inline constexpr int OUT_OF_STRING_SPACE = 14;
inline constexpr int DEVICE_TIMEOUT = 24;
inline constexpr int DEVICE_FAULT = 25;
inline constexpr int OUT_OF_PAPER = 27;
inline constexpr int BAD_FILE_NUMBER = 52;
inline constexpr int FILE_NOT_FOUND = 53;
inline constexpr int DEVICE_UNAVAILABLE = 68;
inline constexpr int DISK_WRITE_PROTECT = 70;
inline constexpr int DISK_NOT_READY = 71;
inline constexpr int DISK_MEDIA_ERROR = 72;
// This program's own: the source file named is the printer's file, which the listing
// would write over. Like every failed open it leads to the missing-program question,
// which says so.
inline constexpr int SOURCE_IS_PRINTER_FILE = 99;

// Thrown by a console, printer or source-file operation that fails. Nothing but the
// step performer catches it, and the FORTRAN 77 reading for the files that INCLUDE
// lines name, which it leaves out with a notice; no component tests the outcome of an
// operation itself.
struct PlatformFailure {
  int code;
  // The system's error number behind the failure (errno), when there is one, so that a
  // sentence about it can give the system's reason; 0 when there is none.
  int error = 0;
};

}  // namespace fxref
