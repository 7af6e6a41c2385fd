#include "report/cross_reference_report.h"

namespace fxref {

ReportOutcome CrossReferenceReport::print() { return ReportOutcome::Skipped; }

}  // namespace fxref
