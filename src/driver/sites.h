// Site numbers: every step that can fail carries one, and the error trap shows it to
// the operator. The numbers are part of what the operator sees and must not change.
#pragma once

namespace fxref {

// clang-format off
inline constexpr int SITE_PRINTER_WIDTH = 1020;      // set the printer width to 132
inline constexpr int SITE_ASK_FOR_SOURCE = 1800;     // clear the screen, prompt, read the reply
inline constexpr int SOURCE_OPEN_SITE = 1810;        // open the source file
inline constexpr int SITE_PAGE_HEADER = 1820;        // the blank line and the header line
inline constexpr int SITE_END_OF_FILE_TEST = 2010;   // end-of-file test on the source
inline constexpr int SITE_READ_LINE = 2011;          // read one source line
inline constexpr int SITE_LINE_ECHO = 2012;          // the line on console row 15
inline constexpr int SITE_INCLUDE_NOTICE = 2013;     // an INCLUDE file left out, on the console
inline constexpr int SITE_NUMBERED_LINE = 2050;      // number field; text and line end
inline constexpr int SITE_UNNUMBERED_LINE = 2055;    // five blanks, text, line end
inline constexpr int SITE_TOKEN_ECHO = 2791;         // four blanks and the token
inline constexpr int SITE_REPORT_HEAD = 4020;        // form feed line; title line
inline constexpr int SITE_REPORT_BLANK_LINE = 4030;  // each of the two blank lines
inline constexpr int SITE_REPORT_NAME = 4110;        // blank line before a name; name field
inline constexpr int SITE_FULL_ROW_INDENT = 4290;    // 14 blanks before a further full row
inline constexpr int SITE_FULL_ROW_NUMBER = 4310;    // a number of a full row; its comma
inline constexpr int SITE_FULL_ROW_END = 4330;       // blank and line end closing a full row
inline constexpr int SITE_LAST_ROW_INDENT = 4805;    // 14 blanks before a further last row
inline constexpr int SITE_LAST_ROW_NUMBER = 4820;    // a number of a last row; its comma
inline constexpr int SITE_FINAL_NUMBER = 4840;       // the last number of a name, line end
inline constexpr int SITE_NOT_RECORDED_NOTICE = 4850;  // the notice of references not recorded
inline constexpr int SITE_END_RUN = 5090;            // close the source at the normal end
inline constexpr int SITE_ERROR_LINE = 64090;        // the trap's error line and question
inline constexpr int SITE_MISSING_PROGRAM = 64100;   // the trap's missing-program dialogue
inline constexpr int SITE_PRINTER_DIALOGUE = 64200;  // the trap's printer message and key wait
inline constexpr int FINAL_STEP_SITE = 65500;        // stopRun
// clang-format on

}  // namespace fxref
