// The tags file of a code base, in the form vi, Vim and Emacs read: ctags' lines
//   NAME<TAB>FILE<TAB>/^LINE$/;"<TAB>KIND[<TAB>SCOPE][<TAB>file:]
// sorted by their bytes under ctags' two header lines (!_TAG_FILE_FORMAT 2,
// !_TAG_FILE_SORTED 1), so that an editor finds a name by binary search and the
// definition's line by the search pattern. A tag for every unit, ENTRY, COMMON block
// (one for each unit that declares it, at its first COMMON statement naming it) and
// statement function, under its upper-case name and also as the line spells it where
// that differs (subroutine Solve: SOLVE and Solve).
//
// The kinds as ctags writes them for Fortran: p program, s subroutine, f function,
// b block data, e entry, c common. ctags has no kind for a statement function; it is a
// function local to its unit, written f with the unit's scope and file: (the mark of a
// tag that holds only in its own file). An ENTRY, a COMMON block and a statement
// function carry the scope of their unit, "subroutine:FCN", as ctags writes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "global/global_table.h"

namespace fxref::global {

// The text of a line of a file (counted from 1), with or without its line end; nullopt
// when the line cannot be had, and the tag then addresses the line by its number
// (NAME<TAB>FILE<TAB>12;"<TAB>KIND), as ctags -n does.
using LineText = std::function<std::optional<std::string>(const std::string& file, int line)>;

// The whole tags file. A main program without a PROGRAM statement, a BLOCK DATA or a
// blank COMMON without a name, and a file whose name holds a tab or a line end (which
// the format cannot hold) get no tag.
std::string tagsFile(const GlobalTable& table, const LineText& lineText);

// A line as a tags file's search pattern: /^TEXT$/ with the backslash and the slash
// escaped, and a $ that ends the text, as ctags escapes them; a line end (CR, LF) left
// off.
std::string searchPattern(std::string_view line);

// The name as the line spells it: the first place where it stands as a word of its own
// in any case (from column 7, or anywhere when not there); empty when it does not.
std::string spelling(std::string_view name, std::string_view line);

}  // namespace fxref::global
