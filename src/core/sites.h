// Site numbers: every step that can fail carries one, and the error trap shows it to
// the operator. The numbers are part of what the operator sees and must not change.
#pragma once

namespace fxref {

// clang-format off
inline constexpr int PRINTER_WIDTH_SITE = 1020;      // set the printer width to 132
inline constexpr int ASK_FOR_SOURCE_SITE = 1800;     // clear the screen, prompt, read the reply
inline constexpr int SOURCE_OPEN_SITE = 1810;        // open the source file
inline constexpr int PAGE_HEADER_SITE = 1820;        // the blank line and the header line
inline constexpr int END_OF_FILE_TEST_SITE = 2010;   // end-of-file test on the source
inline constexpr int READ_LINE_SITE = 2011;          // read one source line
inline constexpr int LINE_ECHO_SITE = 2012;          // the line on console row 15
inline constexpr int INCLUDE_NOTICE_SITE = 2013;     // an INCLUDE file left out, on the console
inline constexpr int NUMBERED_LINE_SITE = 2050;      // number field; text and line end
inline constexpr int UNNUMBERED_LINE_SITE = 2055;    // five blanks, text, line end
inline constexpr int TOKEN_ECHO_SITE = 2791;         // four blanks and the token
inline constexpr int REPORT_HEAD_SITE = 4020;        // form feed line; title line
inline constexpr int REPORT_BLANK_LINE_SITE = 4030;  // each of the two blank lines
inline constexpr int REPORT_NAME_SITE = 4110;        // blank line before a name; name field
inline constexpr int FULL_ROW_INDENT_SITE = 4290;    // 14 blanks before a further full row
inline constexpr int FULL_ROW_NUMBER_SITE = 4310;    // a number of a full row; its comma
inline constexpr int FULL_ROW_END_SITE = 4330;       // blank and line end closing a full row
inline constexpr int LAST_ROW_INDENT_SITE = 4805;    // 14 blanks before a further last row
inline constexpr int LAST_ROW_NUMBER_SITE = 4820;    // a number of a last row; its comma
inline constexpr int FINAL_NUMBER_SITE = 4840;       // the last number of a name, line end
inline constexpr int NOT_RECORDED_NOTICE_SITE = 4850;  // the notice of references not recorded
inline constexpr int END_RUN_SITE = 5090;            // close the source at the normal end
inline constexpr int ERROR_LINE_SITE = 64090;        // the trap's error line and question
inline constexpr int MISSING_PROGRAM_SITE = 64100;   // the trap's missing-program dialogue
inline constexpr int PRINTER_DIALOGUE_SITE = 64200;  // the trap's printer message and key wait
inline constexpr int FINAL_STEP_SITE = 65500;        // stopRun
// clang-format on

}  // namespace fxref
