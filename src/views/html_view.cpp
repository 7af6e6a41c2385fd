#include "views/html_view.h"

#include <cstdio>
#include <cstring>

#include "core/line_kind.h"
#include "core/run_record.h"
#include "report/fortran77_report.h"
#include "views/text_forms.h"

namespace fxref {
namespace {

// A reference of a table row: its statement number, leading to the statement.
char* putReference(char* out, const Digits& number) {
  out = put(out, "<a href=#");
  out = put(out, number);
  *out++ = '>';
  out = put(out, number);
  return put(out, "</a>");
}

// Lines held before a page's title is settled (its first statement can follow a long
// block of comments); past this much the page begins with what is known.
constexpr std::size_t HELD_LIMIT = 1 << 20;
// Written to the page in pieces of about this size.
constexpr std::size_t WRITE_CHUNK = 1 << 16;

constexpr std::string_view HEAD_START =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";

// Every page carries its own style: it is read on its own, offline, printed.
constexpr std::string_view STYLE =
    "</title>\n<style>\n"
    "body{font-family:sans-serif;margin:1em 2em;color:#111;background:#fff}\n"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}\n"
    "a{color:#0645ad;text-decoration:none}a:hover{text-decoration:underline}\n"
    "pre{line-height:1.3}pre i{font-style:normal;color:#888;user-select:none}.c{color:#666}.n{color:#a00}\n"
    "table{border-collapse:collapse}td,th{padding:.1em .6em;vertical-align:top;text-align:left}\n"
    ".units td:not(:nth-child(2)){text-align:right}\n"
    ".xref th{font-family:monospace;font-weight:normal;white-space:nowrap}"
    ".xref td{font-family:monospace}\n"
    "tr:nth-child(even){background:#f4f4f4}:target,tr:target{background:#fe8}\n"
    "@media print{nav,input{display:none}a{color:inherit}:target,tr:target{background:none}}\n";
constexpr std::string_view STYLE_END = "</style>\n</head>\n<body>\n";
// A page of the FORTRAN 77 reading also has the box that keeps only the unit's names
// and labels in its table: without a script, as the rows of the other words are of
// class "w" and the box stands before the table.
constexpr std::string_view FORTRAN77_STYLE =
    ".key{font-size:.9em}.key b{font-family:monospace}\n"
    "#names-only:checked~table tr.w{display:none}\n"
    "@media print{label{display:none}}\n";
constexpr std::string_view FORTRAN77_KEY =
    "<p class=key>After each number, what that use does: <b>$</b> declared, <b>*</b> "
    "initialized, <b>@</b> set, <b>&amp;</b> argument, <b>&gt;</b> called, <b>:</b> label "
    "defined. A name leads to its declaration, a label to its definition.</p>\n"
    "<input type=checkbox id=names-only><label for=names-only> names and labels only</label>\n";

// Adds a box above the table of class "f" that keeps only the rows whose cell number
// data-key holds what is typed, ignoring case. Without it the page lacks nothing else.
constexpr std::string_view FILTER_SCRIPT =
    "<script>\n"
    "(function(){var t=document.querySelector('table.f'),b=document.createElement('input');"
    "if(!t)return;var k=+t.dataset.key,r=t.tBodies[0].rows;b.type='search';"
    "b.placeholder='filter';b.setAttribute('aria-label','filter');t.before(b);"
    "b.oninput=function(){var q=b.value.toLowerCase();for(var i=0;i<r.length;i++)"
    "r[i].hidden=q!==''&&r[i].cells[k].textContent.toLowerCase().indexOf(q)<0;};})();\n"
    "</script>\n";

constexpr std::string_view END = "</body>\n</html>\n";

// The digits right-aligned in a field of width characters (at most 8; wider when the
// number needs more).
char* writeRightAligned(char* out, const Digits& digits, int width) {
  const int pad = width - digits.size;
  if (pad > 0) {
    std::memcpy(out, "        ", 8);
    out += pad;
  }
  return put(out, digits);
}

// The most bytes of markup a word's link adds to the word's own form, and a
// reference's in the table (sizeof(Digits) counted for each number).
constexpr std::size_t LINK_MARKUP = UnitRecord::LINK_START + 8 + 1 + UnitRecord::LINK_END;
constexpr std::size_t REFERENCE_MARKUP = 1 + 9 + sizeof(Digits) + 1 + sizeof(Digits) + 4;
// A mark in its longest form, &amp;.
constexpr std::size_t MARK_BYTES = 5;

// A row's identifier has one or two letters, and so is never "xref".
static_assert(MAX_SYMBOLS <= 52 + 52 * 52);

}  // namespace

std::string HtmlView::pageName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "unit-%04d.html", number);
  return name;
}

std::string HtmlView::pageStart(std::string_view title) {
  std::string text(HEAD_START);
  appendHtml(text, title);
  text += STYLE;
  text += STYLE_END;
  return text;
}

std::string HtmlView::pageEnd() {
  std::string text(FILTER_SCRIPT);
  text += END;
  return text;
}

std::string HtmlView::displayTitle(UnitRecord& unit) {
  if (!unit.title().empty()) return unit.title();
  return "unit " + std::to_string(unit.number());
}

std::string HtmlView::incompleteNote(std::string_view why) {
  std::string text = "<p class=\"incomplete\"><strong>This listing is incomplete: ";
  appendHtml(text, why);
  text += ".</strong></p>\n";
  return text;
}

void HtmlView::begin(std::string_view programName, bool fortran77) {
  fortran77_ = fortran77;
  program_.assign(programName);
  place_.remove("index.html");
  indexRows_.clear();
  rowsSpilled_.reset();
  spillFailed_ = false;
}

void HtmlView::spillRows() {
  if (spillFailed_) return;
  if (!rowsSpilled_) rowsSpilled_.reset(std::tmpfile());
  const std::string_view rows = indexRows_.view();
  if (!rowsSpilled_ || std::fwrite(rows.data(), 1, rows.size(), rowsSpilled_.get()) != rows.size()) {
    // Kept here instead, and whatever reached the scratch file is read back first.
    spillFailed_ = true;
    return;
  }
  indexRows_.clear();
}

void HtmlView::finish(UnitRecord* unit, std::string_view incomplete) {
  if (unit != nullptr && page_) {
    endPage(*unit, unit->nameCount() == 0
                       ? "The run ended before the end of this unit: it has no cross reference."
                       : "The run ended before the end of this unit: it has no printed cross "
                         "reference, and its words up to there are these.");
  }
  const std::unique_ptr<Document> index = place_.create("index.html");
  std::string text(HEAD_START);
  appendHtml(text, program_);
  text += STYLE;
  text += STYLE_END;
  if (!topIndex_.empty()) {
    text += "<nav><a href=\"";
    appendHtml(text, topIndex_);
    text += "\">all files</a></nav>\n";
  }
  text += "<h1>";
  appendHtml(text, program_);
  text += "</h1>\n";
  if (!incomplete.empty()) text += incompleteNote(incomplete);
  text +=
      "<p>The listing and cross reference of each program unit, one page per unit.</p>\n"
      "<table class=\"f units\" data-key=1>\n<thead><tr><th>unit<th>name<th>file lines"
      "<th>names\n<tbody>\n";
  index->write(text);
  bool rowsLost = false;
  if (rowsSpilled_) {
    rowsLost = std::fflush(rowsSpilled_.get()) != 0;
    std::rewind(rowsSpilled_.get());
    std::string chunk(ROWS_KEPT, '\0');
    std::size_t read;
    while (!rowsLost &&
           (read = std::fread(chunk.data(), 1, chunk.size(), rowsSpilled_.get())) > 0) {
      index->write(std::string_view(chunk).substr(0, read));
    }
    rowsLost = rowsLost || std::ferror(rowsSpilled_.get()) != 0;
    rowsSpilled_.reset();
  }
  index->take(indexRows_);
  index->write("</tbody>\n</table>\n");
  if (rowsLost) index->write(incompleteNote("rows of this table could not be read back"));
  index->write(FILTER_SCRIPT);
  index->write(END);
  index->close();
}

void HtmlView::beginPage(UnitRecord& unit) {
  page_ = place_.create(pageName(unit.number()));
  topWritten_ = false;
  statementZeroShown_ = false;
  held_.clear();
}

void HtmlView::writeTop(UnitRecord& unit) {
  const std::string title = displayTitle(unit);
  std::string text(HEAD_START);
  appendHtml(text, title);
  text += " \xC2\xB7 ";
  appendHtml(text, program_);
  text += STYLE;
  if (fortran77_) text += FORTRAN77_STYLE;
  text += STYLE_END;
  text += "<nav><a href=\"index.html\">";
  appendHtml(text, program_);
  text += "</a> \xC2\xB7 unit ";
  appendNumber(text, unit.number());
  text += " \xC2\xB7 <a href=\"#xref\">cross reference</a></nav>\n<h1>";
  appendHtml(text, title);
  text += "</h1>\n<pre class=\"listing\">\n";
  page_->write(text);
  page_->write(held_.view());
  held_.clear();
  topWritten_ = true;
}

void HtmlView::line(const ListedLine& line, UnitRecord& unit) {
  if (!page_) beginPage(unit);
  TextBuffer& buffer = topWritten_ ? text_ : held_;
  // Room for the markup around the line, each byte of it in its longest form, and
  // each link's markup.
  char* out =
      buffer.room(112 + MAX_FORM_BYTES * line.text.size() + LINK_MARKUP * line.spans.size());

  // A statement's first line is where its references lead (0: the lines before the
  // unit's first statement).
  const bool initial = line.kind == LineKind::Initial;
  const bool target = initial || (line.kind == LineKind::Continuation && line.statement == 0 &&
                                  !statementZeroShown_);
  const Digits& statement = unit.statementDigits(line.statement);
  if (target) {
    out = put(out, "<span id=");
    out = put(out, statement);
    out = put(out, "><i>");
    statementZeroShown_ = statementZeroShown_ || !initial;
  } else {
    out = put(out, line.kind == LineKind::Comment ? "<span class=c><i>" : "<i>");
  }
  if (line.includedLine == 0) [[likely]] {
    out = writeRightAligned(out, unit.lineDigits(line.fileLine), 6);
  } else {
    // As the printed listing marks it: a line of an included file, by its own number.
    const Digits digits = digitsOf(line.includedLine);
    for (int pad = 5 - digits.size; pad > 0; --pad) *out++ = ' ';
    *out++ = '+';
    out = put(out, digits);
  }
  if (initial) {
    *out++ = ' ';
    out = writeRightAligned(out, statement, 5);
    out = put(out, "</i> ");
  } else {
    out = put(out, "      </i> ");
  }
  const char* text = line.text.data();
  std::size_t at = 0;
  for (const WordSpan& span : line.spans) {
    const auto start = static_cast<std::size_t>(span.start);
    out = writeHtml(out, std::string_view(text + at, start - at));
    const std::string_view word(text + start, static_cast<std::size_t>(span.length));
    const int entry = span.entry;
    if (entry < 0) {
      out = writeHtml(out, word);
    } else if (const UnitRecord::Name& name = unit.entry(entry); !line.folded || word == name.text) {
      out = put(out, name.link);
    } else {
      // The link as the line has the word.
      out = put(out, std::string_view(name.link).substr(0, UnitRecord::LINK_START + name.idSize + 1));
      out = put(writeHtml(out, word), "</a>");
    }
    at = start + word.size();
  }
  out = writeHtml(out, line.text.substr(at));
  out = put(out, target || line.kind == LineKind::Comment ? "</span>\n" : "\n");
  buffer.commit(out);

  if (!topWritten_) {
    if (unit.titleReady() || held_.size() > HELD_LIMIT) writeTop(unit);
  } else if (text_.size() >= WRITE_CHUNK) {
    page_->take(text_);
  }
}

void HtmlView::notice(std::string_view text, UnitRecord& unit) {
  if (!page_) beginPage(unit);
  TextBuffer& buffer = topWritten_ ? text_ : held_;
  char* out = buffer.room(64 + MAX_FORM_BYTES * text.size());
  // As the listing prints it: without a file line or a statement number.
  out = put(out, "<span class=n><i>            </i> ");
  out = writeHtml(out, text);
  buffer.commit(put(out, "</span>\n"));
}

void HtmlView::writeTable(UnitRecord& unit) {
  std::string head = "<h2 id=\"xref\">Cross reference</h2>\n<p>";
  appendNumber(head, static_cast<long long>(unit.nameCount()));
  head += unit.nameCount() == 1 ? " name, " : " names, ";
  appendNumber(head, unit.statements());
  head += unit.statements() == 1 ? " statement" : " statements";
  head += ", file lines ";
  appendNumber(head, unit.firstLine());
  head += " to ";
  appendNumber(head, unit.lastLine());
  head += ".</p>\n";
  if (fortran77_) head += FORTRAN77_KEY;
  head += "<table class=\"f xref\" data-key=0>\n<tbody>\n";
  text_.append(head);
  for (std::size_t position = 0; position < unit.nameCount(); ++position) {
    const UnitRecord::Name& name = unit.name(position);
    if (fortran77_) {
      fortran77Row(unit, name);
      continue;
    }
    // Room for the row's markup, its id and name, and its references.
    char* out = text_.room(16 + name.link.size() + REFERENCE_MARKUP * name.references.size());
    // The end tags of rows and cells are left out, as HTML allows.
    out = put(out, "<tr id=");
    out = put(out, name.id());
    out = put(out, "><th>");
    out = put(out, name.html());
    out = put(out, "<td>");
    bool first = true;
    for (const UnitRecord::Reference& reference : name.references) {
      if (!first) *out++ = ' ';
      first = false;
      out = putReference(out, unit.statementDigits(reference.statement));
    }
    *out++ = '\n';
    text_.commit(out);
    if (text_.size() >= WRITE_CHUNK) {
      page_->take(text_);
    }
  }
  std::string tail = "</tbody>\n</table>\n";
  if (unit.notRecorded() != 0) {
    tail += "<p class=\"full\">";
    appendNumber(tail, unit.notRecorded());
    tail += unit.notRecorded() == 1 ? " reference was" : " references were";
    tail += " not recorded: the table was full, as the printed page says.</p>\n";
  }
  text_.append(tail);
}

void HtmlView::fortran77Row(UnitRecord& unit, const UnitRecord::Name& name) {
  // Room for the row's markup, its id, its name and its link, and its references with
  // their marks.
  char* out = text_.room(48 + sizeof(Digits) + name.link.size() +
                         (REFERENCE_MARKUP + MARK_BYTES) * name.references.size());
  out = put(out, "<tr id=");
  out = put(out, name.id());
  // The row of a word that is no name (a keyword, a constant, an operator) goes when
  // only names are asked for.
  out = put(out, name.known ? "><th>" : " class=w><th>");
  if (name.known && !name.references.empty()) {
    // A name leads to where it is declared (a label to where it is defined), or else
    // to where it is first met.
    const UnitRecord::Reference* declared = &name.references.front();
    for (const UnitRecord::Reference& reference : name.references) {
      if (reference.role == WordRole::Declared || reference.role == WordRole::LabelDefined) {
        declared = &reference;
        break;
      }
    }
    out = put(out, "<a href=#");
    out = put(out, unit.statementDigits(declared->statement));
    *out++ = '>';
    out = put(put(out, name.html()), "</a>");
  } else {
    out = put(out, name.html());
  }
  out = put(out, "<td>");
  bool first = true;
  for (const UnitRecord::Reference& reference : name.references) {
    if (!first) *out++ = ' ';
    first = false;
    out = putReference(out, unit.statementDigits(reference.statement));
    // As the printed page marks it; a blank mark is left out.
    const char mark = Fortran77Report::mark(reference.role);
    if (mark == '&') {
      out = put(out, "&amp;");
    } else if (mark == '>') {
      out = put(out, "&gt;");
    } else if (mark != ' ') {
      *out++ = mark;
    }
  }
  *out++ = '\n';
  text_.commit(out);
  if (text_.size() >= WRITE_CHUNK) page_->take(text_);
}

void HtmlView::endPage(UnitRecord& unit, std::string_view note) {
  if (!topWritten_) writeTop(unit);
  text_.append("</pre>\n");
  // A unit without a printed page still gets the table of the words its page links,
  // after the note that says why.
  const bool table = note.empty() || unit.nameCount() > 0;
  if (!note.empty()) {
    text_.append(table ? "<p>" : "<p id=\"xref\">");
    text_.append(note);
    text_.append("</p>\n");
  }
  if (table) writeTable(unit);
  text_.append(FILTER_SCRIPT);
  text_.append(END);
  page_->take(text_);
  page_->close();
  page_.reset();
  indexRow(unit);
}

void HtmlView::indexRow(UnitRecord& unit) {
  std::string text = "<tr><td>";
  appendNumber(text, unit.number());
  text += "<td><a href=";
  text += pageName(unit.number());
  text += '>';
  appendHtml(text, displayTitle(unit));
  text += "</a><td>";
  appendNumber(text, unit.firstLine());
  text += "\xE2\x80\x93";  // an en dash
  appendNumber(text, unit.lastLine());
  text += "<td>";
  if (unit.printed()) {
    appendNumber(text, static_cast<long long>(unit.nameCount()));
  } else {
    text += "\xE2\x80\x94";  // an em dash: no table
  }
  text += '\n';
  indexRows_.append(text);
  if (indexRows_.size() > ROWS_KEPT) spillRows();
}

void HtmlView::unitEnds(UnitRecord& unit) {
  if (!page_) return;  // a unit that listed no line has no page
  if (unit.printed()) {
    endPage(unit, "");
  } else {
    endPage(unit, unit.nameCount() == 0
                      ? "No line of this unit begins a statement: it has no cross reference, as "
                        "it has no printed page."
                      : "No line of this unit begins a statement: it has no printed page, and "
                        "so no printed cross reference; its words are these.");
  }
}

}  // namespace fxref
