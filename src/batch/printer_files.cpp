/*
 * Rewrites a program's name part by part into a place below a directory, derives the printer file
 * from that place, and finds clashes by comparing the finished paths rather than the names.
 */
#include "batch/printer_files.h"

#include <unordered_map>

#include "base/paths.h"

namespace fxref {

std::string placeBelow(std::string_view programName) {
  std::string file;
  bool first = true;
  for (std::size_t start = 0; start <= programName.size();) {
    std::size_t end = programName.find('/', start);
    if (end == std::string_view::npos) end = programName.size();
    const std::string_view part = programName.substr(start, end - start);
    // Moved on before the skip below, which would otherwise loop on the same part.
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (!first) file += '/';
    first = false;
    if (part == "..") {
      file += "__";
    } else {
      file.append(part.data(), part.size());
    }
  }
  return file;
}

std::string printerFileFor(std::string_view directory, std::string_view programName) {
  return pathIn(directory.empty() ? std::string_view(".") : directory, placeBelow(programName)) +
         std::string(PRINTER_FILE_SUFFIX);
}

std::optional<PrinterFileClash> printerFileClash(std::string_view directory,
                                                 const std::vector<std::string>& programNames) {
  std::unordered_map<std::string, std::size_t> taken;
  taken.reserve(programNames.size());
  for (std::size_t i = 0; i < programNames.size(); ++i) {
    // emplace keeps the earlier entry when the path is taken, so at->second is its first holder:
    // a.f, b.f, ./a.f give {0, 2}.
    const auto [at, fresh] = taken.emplace(printerFileFor(directory, programNames[i]), i);
    if (!fresh) return PrinterFileClash{at->second, i};
  }
  return std::nullopt;
}

}  // namespace fxref
