#include "views/html_view.h"

#include <cstdio>

#include "source/line_reader.h"
#include "views/text_forms.h"

namespace fxref {
namespace {

// Lines held before a page's title is settled (its first statement can follow a long
// block of comments); past this much the page begins with what is known.
constexpr std::size_t HELD_LIMIT = 1 << 20;
// Written to the page in pieces of about this size.
constexpr std::size_t WRITE_CHUNK = 1 << 16;

constexpr std::string_view HEAD_START =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";

constexpr std::string_view STYLE =
    "</title>\n<style>\n"
    "body{font-family:sans-serif;margin:1em 2em;color:#111;background:#fff}\n"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}\n"
    "a{color:#0645ad;text-decoration:none}a:hover{text-decoration:underline}\n"
    "pre{font-family:monospace;line-height:1.3}\n"
    "pre i,pre b{font-style:normal;font-weight:normal;color:#888;user-select:none}\n"
    "pre .c{color:#666}\n"
    "table{border-collapse:collapse}\n"
    "td,th{padding:.1em .6em;vertical-align:top;text-align:left}\n"
    "table.units td.n{text-align:right}\n"
    "table.xref th{font-family:monospace;font-weight:normal;white-space:nowrap}\n"
    "table.xref td{font-family:monospace}\n"
    "tr:nth-child(even){background:#f4f4f4}\n"
    ":target,tr:target{background:#fe8}\n"
    "input.filter{margin:.5em 0;font-size:1em}\n"
    "@media print{nav,input.filter{display:none}a{color:inherit}:target{background:none}}\n"
    "</style>\n</head>\n<body>\n";

// Adds a box above a table of class "f" that keeps only the rows whose key cell (class
// "k") holds what is typed, ignoring case.
constexpr std::string_view FILTER_SCRIPT =
    "<script>\n"
    "(function(){var t=document.querySelector('table.f');if(!t)return;"
    "var b=document.createElement('input');b.type='search';b.className='filter';"
    "b.placeholder='filter';b.setAttribute('aria-label','filter');"
    "t.parentNode.insertBefore(b,t);var rows=t.tBodies[0].rows;"
    "b.addEventListener('input',function(){var q=b.value.toLowerCase();"
    "for(var i=0;i<rows.length;i++){var k=rows[i].querySelector('.k');"
    "rows[i].hidden=q!==''&&k.textContent.toLowerCase().indexOf(q)<0;}});})();\n"
    "</script>\n";

constexpr std::string_view END = "</body>\n</html>\n";

void appendRightAligned(std::string& out, int number, int width) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%*d", width, number);
  out.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

std::string HtmlView::pageName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "unit-%04d.html", number);
  return name;
}

std::string HtmlView::displayTitle(UnitRecord& unit) {
  if (!unit.title().empty()) return unit.title();
  return "unit " + std::to_string(unit.number());
}

void HtmlView::begin(std::string_view programName) {
  program_.assign(programName);
  index_ = place_.create("index.html");
  std::string text(HEAD_START);
  appendHtml(text, program_);
  text += STYLE;
  text += "<h1>";
  appendHtml(text, program_);
  text +=
      "</h1>\n<p>The listing and cross reference of each program unit, one page per unit.</p>\n"
      "<table class=\"f units\">\n<thead><tr><th>unit</th><th>name</th><th>file lines</th>"
      "<th>names</th></tr></thead>\n<tbody>\n";
  index_->write(text);
}

void HtmlView::beginPage(UnitRecord& unit) {
  page_ = place_.create(pageName(unit.number()));
  topWritten_ = false;
  held_.clear();
}

void HtmlView::writeTop(UnitRecord& unit) {
  const std::string title = displayTitle(unit);
  std::string text(HEAD_START);
  appendHtml(text, title);
  text += " \xC2\xB7 ";
  appendHtml(text, program_);
  text += STYLE;
  text += "<nav><a href=\"index.html\">";
  appendHtml(text, program_);
  text += "</a> \xC2\xB7 unit ";
  appendNumber(text, unit.number());
  text += " \xC2\xB7 <a href=\"#xref\">cross reference</a></nav>\n<h1>";
  appendHtml(text, title);
  text += "</h1>\n<pre class=\"listing\">\n";
  page_->write(text);
  page_->write(held_);
  held_.clear();
  topWritten_ = true;
}

void HtmlView::line(const ListedLine& line, UnitRecord& unit) {
  if (!page_) beginPage(unit);
  std::string& out = topWritten_ ? text_ : held_;
  out += "<span id=\"L";
  appendNumber(out, line.fileLine);
  out += line.kind == LineKind::Comment ? "\" class=\"c\"><i>" : "\"><i>";
  appendRightAligned(out, line.fileLine, 6);
  out += "</i> <b>";
  if (line.kind == LineKind::Initial) {
    appendRightAligned(out, line.statement, 5);
  } else {
    out += "     ";
  }
  out += "</b> ";
  locateWords(line.text, line.words, spans_);
  std::size_t at = 0;
  for (const WordSpan& span : spans_) {
    const auto start = static_cast<std::size_t>(span.start);
    appendHtml(out, line.text.substr(at, start - at));
    const std::string_view word = line.text.substr(start, static_cast<std::size_t>(span.length));
    const int entry = line.entries[static_cast<std::size_t>(span.word)];
    if (entry < 0) {
      appendHtml(out, word);
    } else {
      out += "<a href=\"#";
      out += unit.entry(entry).anchor;
      out += "\">";
      appendHtml(out, word);
      out += "</a>";
    }
    at = start + word.size();
  }
  appendHtml(out, line.text.substr(at));
  out += "</span>\n";

  if (!topWritten_) {
    if (unit.titleReady() || held_.size() > HELD_LIMIT) writeTop(unit);
  } else if (text_.size() >= WRITE_CHUNK) {
    page_->write(text_);
    text_.clear();
  }
}

void HtmlView::writeTable(UnitRecord& unit) {
  std::string& out = text_;
  out += "<h2 id=\"xref\">Cross reference</h2>\n<p>";
  appendNumber(out, static_cast<long long>(unit.nameCount()));
  out += unit.nameCount() == 1 ? " name, " : " names, ";
  appendNumber(out, unit.statements());
  out += unit.statements() == 1 ? " statement" : " statements";
  out += ", file lines ";
  appendNumber(out, unit.firstLine());
  out += " to ";
  appendNumber(out, unit.lastLine());
  out += ".</p>\n<table class=\"f xref\">\n<tbody>\n";
  for (std::size_t position = 0; position < unit.nameCount(); ++position) {
    const UnitRecord::Name& name = unit.name(position);
    out += "<tr id=\"";
    out += name.anchor;
    out += "\"><th class=\"k\">";
    appendHtml(out, name.text);
    out += "</th><td>";
    bool first = true;
    for (const UnitRecord::Reference& reference : name.references) {
      if (!first) out += ' ';
      first = false;
      out += "<a href=\"#L";
      appendNumber(out, reference.line);
      out += "\">";
      appendNumber(out, reference.statement);
      out += "</a>";
    }
    out += "</td></tr>\n";
    if (out.size() >= WRITE_CHUNK) {
      page_->write(out);
      out.clear();
    }
  }
  out += "</tbody>\n</table>\n";
  if (unit.notRecorded() != 0) {
    out += "<p class=\"full\">";
    appendNumber(out, unit.notRecorded());
    out += unit.notRecorded() == 1 ? " reference was" : " references were";
    out += " not recorded: the table was full, as the printed page says.</p>\n";
  }
}

void HtmlView::endPage(UnitRecord& unit, std::string_view note) {
  if (!topWritten_) writeTop(unit);
  text_ += "</pre>\n";
  if (note.empty()) {
    writeTable(unit);
  } else {
    text_ += "<p id=\"xref\">";
    text_ += note;
    text_ += "</p>\n";
  }
  text_ += FILTER_SCRIPT;
  text_ += END;
  page_->write(text_);
  text_.clear();
  page_->close();
  page_.reset();
  indexRow(unit);
}

void HtmlView::indexRow(UnitRecord& unit) {
  std::string text = "<tr><td class=\"n\">";
  appendNumber(text, unit.number());
  text += "</td><td class=\"k\"><a href=\"";
  text += pageName(unit.number());
  text += "\">";
  appendHtml(text, displayTitle(unit));
  text += "</a></td><td class=\"n\">";
  appendNumber(text, unit.firstLine());
  text += "\xE2\x80\x93";  // an en dash
  appendNumber(text, unit.lastLine());
  text += "</td><td class=\"n\">";
  if (unit.printed()) {
    appendNumber(text, static_cast<long long>(unit.nameCount()));
  } else {
    text += "\xE2\x80\x94";  // an em dash: no table
  }
  text += "</td></tr>\n";
  index_->write(text);
}

void HtmlView::unitEnds(UnitRecord& unit) {
  if (!page_) return;  // a unit that listed no line has no page
  endPage(unit, unit.printed() ? std::string_view()
                               : "No line of this unit begins a statement: it has no cross "
                                 "reference, as it has no printed page.");
}

void HtmlView::finish(UnitRecord* unit) {
  if (unit != nullptr && page_) {
    endPage(*unit, "The run ended before the end of this unit: it has no cross reference.");
  }
  index_->write("</tbody>\n</table>\n");
  index_->write(FILTER_SCRIPT);
  index_->write(END);
  index_->close();
}

}  // namespace fxref
