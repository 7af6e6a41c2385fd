// The printer files of a run over many files into a directory (--output-dir DIR): each
// program gets a file of its own, named after the program's name as listed, with its
// directory part kept below DIR and ".PRN" appended:
//
//   SRC/DGESVD.f     DIR/SRC/DGESVD.f.PRN
//   PROG (a reply)   DIR/PROG.FOR.PRN
//   /usr/src/a.f     DIR/usr/src/a.f.PRN
//   ../lib/b.f       DIR/__/lib/b.f.PRN
//
// Empty and "." parts of the name are left out, a leading "/" too, and each ".." part
// becomes "__", so that no printer file lies outside DIR. Different programs get
// different files, except where the names differ only in those parts (a.f and ./a.f,
// /a.f and a.f, ../b.f and __/b.f); printerFileClash finds those.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fxref {

inline constexpr std::string_view PRINTER_FILE_SUFFIX = ".PRN";

// The place of the program listed under programName below a directory: the name
// with its empty and "." parts and a leading "/" left out and its ".." parts as "__"
// (SRC/DGESVD.f, usr/src/a.f, __/lib/b.f). The views of a run over many files give
// each program a folder of this name.
std::string placeBelow(std::string_view programName);

// The printer file in directory of the program listed under programName.
std::string printerFileFor(std::string_view directory, std::string_view programName);

// Two programs whose printer files would be one: their positions in programNames.
struct PrinterFileClash {
  std::size_t first;
  std::size_t second;
};
// The first clash among the printer files in directory of programNames, if any.
std::optional<PrinterFileClash> printerFileClash(std::string_view directory,
                                                 const std::vector<std::string>& programNames);

}  // namespace fxref
