#include "symbols/symbol_table.h"

namespace fxref {

FindResult SymbolTable::find(std::string_view) { return {false, 1}; }
void SymbolTable::record(std::string_view, int) {}

}  // namespace fxref
