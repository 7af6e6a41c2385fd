// The names of files below a directory.
#pragma once

#include <string>
#include <string_view>

namespace fxref {

// The name in the directory: the two joined by one "/" (none is added after a
// directory that ends in one); the name alone when the directory is empty.
inline std::string pathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace fxref
