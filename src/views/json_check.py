#!/usr/bin/env python3
"""Checks fxref's JSON against the printed cross-reference pages of the same run.

Usage: json_check.py LISTING JSON SCHEMA [--folded | --f77]

LISTING is the printed output, JSON the --json document of the same run, SCHEMA the
document's JSON Schema, which it must meet (the parts of JSON Schema that the schema
uses: types, constants, required and no other properties, items, least values and
sizes, enumerations, oneOf and references within the schema), and say it is complete. The
listing is read on its own terms (its lines, numbers and pages; the
source's lines must be short enough that none is broken at the printer's width), and
must give, unit by unit, the same names in the same order with the same statement
numbers as the JSON, the same count of references not recorded, and the same file
lines. Each reference's file line must be a line of its statement that holds the
word (in either case with --folded, for a run that folds names). Prints what differs and exits 1; prints a summary and exits 0 when all agrees.

With --f77 the run read the FORTRAN 77 way: its pages are that reading's (the unit
in the title, the key of the marks, names whole, a mark after each number, the labels
after the names), the words are folded, and each name of the JSON must also have its
class, type and attributes (a label's class "label", and the labels are the page's),
and a role for each reference whose mark is the mark the page prints after that
number. A word's line is where it starts: the word, blanks aside, starts in that line
and runs on through the lines of its statement after it.
"""
import json
import sys

NAME_FIELD = 14
TITLE = " CROSS REFERENCE LISTING "
NOTICE = " REFERENCES NOT RECORDED, TABLE FULL:"


def number(field):
    field = field.strip()
    return int(field[1:]) if field.startswith("%") else int(field)


def numbers(row):
    """The numbers of a row and whether it is full (ends in a comma and a blank)."""
    full = row.endswith(", ")
    return [number(f) for f in row.split(",") if f.strip()], full


F77_KEY = " $ DECLARED  * INITIALIZED  @ SET  & ARGUMENT  > CALLED  : LABEL DEFINED"
F77_LABELS = " LABELS"
F77_MARKS = {"declared": "$", "initialized": "*", "set": "@", "argument": "&", "called": ">",
             "label_defined": ":"}


def f77_numbers(text):
    """The numbers of a FORTRAN 77 row, each with the mark after it: five columns a
    number, or all its digits when it has more, then the mark."""
    found, at = [], 0
    while at < len(text):
        if text[at] == " ":
            at += 1
            continue
        end = at
        while end < len(text) and text[end].isdigit():
            end += 1
        if end == at:
            raise ValueError(f"not a number at {text[at:]!r}")
        found.append((int(text[at:end]), text[end] if end < len(text) else " "))
        at = end + 1
    return found


def read_f77_table(lines, i):
    """The rows of a FORTRAN 77 page from lines[i], which follows the key: each name
    with its (number, mark) pairs and whether it is among the labels; and where the
    page ends."""
    names, labels = [], False
    while i < len(lines) and lines[i] == " ":
        row = lines[i + 1]
        i += 2
        if row == F77_LABELS:
            labels = True
            continue
        found = None
        if len(row) > NAME_FIELD and row[NAME_FIELD - 1] == " ":
            try:
                found = f77_numbers(row[NAME_FIELD:])
                name = row[:NAME_FIELD].rstrip(" ")
            except ValueError:
                found = None
        if found is None:  # a name that fills its field stands alone, its numbers below
            name, found = row, []
        while i < len(lines) and lines[i].startswith(" " * NAME_FIELD) and lines[i].strip():
            found += f77_numbers(lines[i][NAME_FIELD:])
            i += 1
        names.append((name, found, labels))
    return names, i


def read_listing(path):
    """Units of the printed output: each a dict of its file lines, the statement
    number of each file line that begins one, its names with their numbers, and the
    notice's count."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    assert lines[-1] == "", "the listing does not end with a line end"
    lines = lines[2:-1]  # the blank line and the header
    units = []
    unit = {"lines": [], "names": [], "not_recorded": 0}
    file_line = 0
    i = 0
    while i < len(lines):
        line = lines[i]
        if line == "\f" and lines[i + 1].startswith(TITLE + " "):
            assert lines[i + 2] == " " and lines[i + 3] == F77_KEY, i
            unit["title"] = lines[i + 1][len(TITLE) + 1:]
            unit["f77"], i = read_f77_table(lines, i + 4)
            units.append(unit)
            unit = {"lines": [], "names": [], "not_recorded": 0}
            continue
        if line == "\f":
            assert lines[i + 1] == TITLE and lines[i + 2] == " " and lines[i + 3] == " ", i
            i += 4
            while i < len(lines) and lines[i] == " ":
                row = lines[i + 1]
                i += 2
                if row.startswith(NOTICE):
                    unit["not_recorded"] = number(row[len(NOTICE):])
                    continue
                name = row[:NAME_FIELD].rstrip(" ")
                found, full = numbers(row[NAME_FIELD:])
                while full:
                    assert lines[i].startswith(" " * NAME_FIELD), i
                    more, full = numbers(lines[i][NAME_FIELD:])
                    found += more
                    i += 1
                unit["names"].append((name, found))
            units.append(unit)
            unit = {"lines": [], "names": [], "not_recorded": 0}
            continue
        file_line += 1
        field, text = line[:5], line[5:]
        unit["lines"].append((file_line, None if field == "     " else number(field), text))
        i += 1
    return units


TYPES = {"object": dict, "array": list, "string": str, "integer": int, "boolean": bool}


def schema_problems(value, schema, where="document", root=None):
    """What in value does not meet schema (root: the whole schema, for "$ref")."""
    root = schema if root is None else root
    if "$ref" in schema:
        target = root
        for part in schema["$ref"].removeprefix("#/").split("/"):
            target = target[part]
        return schema_problems(value, target, where, root)
    if "oneOf" in schema:
        met = [s for s in schema["oneOf"] if not schema_problems(value, s, where, root)]
        if len(met) == 1:
            return []
        found = [f"{where} meets {len(met)} of the schema's {len(schema['oneOf'])} shapes, not one"]
        return found + [text for s in schema["oneOf"] for text in schema_problems(value, s, where, root)]
    expected = TYPES[schema["type"]]
    if not isinstance(value, expected) or (isinstance(value, bool) and expected is not bool):
        return [f"{where} is not of type {schema['type']}"]
    if "const" in schema and value != schema["const"]:
        return [f"{where} is {value!r}, not {schema['const']!r}"]
    if "enum" in schema and value not in schema["enum"]:
        return [f"{where} is {value!r}, none of {schema['enum']!r}"]
    found = []
    if expected is dict:
        properties = schema.get("properties", {})
        found += [f"{where} lacks {key}" for key in schema.get("required", []) if key not in value]
        if schema.get("additionalProperties") is False:
            found += [f"{where} has {key}, which the schema does not know"
                      for key in value if key not in properties]
        for key, item in value.items():
            if key in properties:
                found += schema_problems(item, properties[key], f"{where}.{key}", root)
    elif expected is list:
        if len(value) < schema.get("minItems", 0):
            found.append(f"{where} has fewer than {schema['minItems']} items")
        for i, item in enumerate(value):
            found += schema_problems(item, schema["items"], f"{where}[{i}]", root)
            if len(found) > 10:
                break
    elif expected is str and len(value) < schema.get("minLength", 0):
        found.append(f"{where} is shorter than {schema['minLength']}")
    elif expected is int and value < schema.get("minimum", value):
        found.append(f"{where} is below {schema['minimum']}")
    return found


def squeezed(text):
    """Text as FORTRAN reads it outside constants: without blanks, in upper case."""
    return text.replace(" ", "").upper()


def f77_unit_problems(n, unit, page):
    """What differs between a unit of the JSON and its FORTRAN 77 page: the words, their
    numbers and marks, the labels, the facts; and each reference's line."""
    found = []
    if unit["name"] != page["title"]:
        found.append(f"unit {n}: named {unit['name']!r} in the JSON, {page['title']!r} printed")
    # A name the unit declares but no reference gives has no numbers, and no place in
    # the JSON, whose names each have a reference.
    printed = [(name, numbers, label) for name, numbers, label in page["f77"] if numbers]
    mine = []
    for name in unit["names"]:
        if "roles" not in name or len(name["roles"]) != len(name["statements"]):
            found.append(f"unit {n}: {name['name']!r} has no role for each reference")
            return found
        marks = [F77_MARKS.get(role, " ") for role in name["roles"]]
        mine.append((name["name"], list(zip(name["statements"], marks)), name["class"] == "label"))
    if mine != printed:
        for ours, theirs in zip(mine, printed + [None] * len(mine)):
            if ours != theirs:
                found.append(f"unit {n}: {ours!r} in the JSON, {theirs!r} printed")
                break
    for name in unit["names"]:
        named = name["class"] not in ("keyword", "constant", "operator", "label", "unknown")
        if not named and (name["type"] or name["attributes"] or name["implicit_type"]):
            found.append(f"unit {n}: {name['name']!r}, a {name['class']}, has a type or attributes")
        if name["implicit_type"] and not name["type"]:
            found.append(f"unit {n}: {name['name']!r} has an implicit type but none")
    # Each reference's line is a line of its statement where the word starts: the
    # word, blanks aside, begins in that line's columns 1 to 5 or 7 to 72 and runs on
    # through the statement's next lines.
    statement_of, text_of, lines_of = {}, {}, {}
    current = 0
    for file_line, statement, text in page["lines"]:
        # The column after the number field: "+" for an included line, else blank.
        text = text[1:]
        if statement is not None:
            current = statement
        elif not text.strip() or text[:1] in "Cc*!":
            continue
        statement_of[file_line] = current
        text_of[file_line] = squeezed(text[:5] + text[6:72])
        lines_of.setdefault(current, []).append(file_line)
    for name in unit["names"]:
        word = squeezed(name["name"])
        for statement, line in zip(name["statements"], name["lines"]):
            if statement_of.get(line) != statement:
                found.append(f"unit {n}: {name['name']!r} in statement {statement} at file line "
                             f"{line}, which is of statement {statement_of.get(line)}")
                continue
            lines = lines_of[statement]
            rest = "".join(text_of[l] for l in lines[lines.index(line):])
            at = rest.find(word)
            if at < 0 or at >= len(text_of[line]):
                found.append(f"unit {n}: {name['name']!r} in statement {statement} does not "
                             f"start at file line {line}, which is {text_of[line]!r}")
    return found


def main():
    listing, document, schema = sys.argv[1:4]
    f77 = sys.argv[4:5] == ["--f77"]
    folded = f77 or sys.argv[4:5] == ["--folded"]
    with open(document, "rb") as f:
        data = json.loads(f.read().decode("utf-8"))
    with open(schema, encoding="utf-8") as f:
        schema = json.load(f)
    printed = read_listing(listing)
    problems = []

    def problem(text):
        if len(problems) < 20:
            print("FAIL: " + text)
        problems.append(text)

    for text in schema_problems(data, schema):
        problem("schema: " + text)
    if data.get("complete") is not True:
        problem(f"the document of a run that listed its program says complete {data.get('complete')!r}")

    units = data["units"]
    if len(units) != len(printed):
        problem(f"{len(units)} units in the JSON, {len(printed)} pages printed")
    references = 0
    for n, (unit, page) in enumerate(zip(units, printed), start=1):
        first, last = page["lines"][0][0], page["lines"][-1][0]
        if (unit["first_line"], unit["last_line"]) != (first, last):
            problem(f"unit {n}: file lines {unit['first_line']}-{unit['last_line']} in the JSON, "
                    f"{first}-{last} printed")
        if unit["not_recorded"] != page["not_recorded"]:
            problem(f"unit {n}: not_recorded {unit['not_recorded']}, printed {page['not_recorded']}")
        if f77 != ("f77" in page):
            problem(f"unit {n}: the page is not of the reading the run was told")
            continue
        if f77:
            references += sum(len(name["statements"]) for name in unit["names"])
            for text in f77_unit_problems(n, unit, page):
                problem(text)
            continue
        json_names = [(name["name"][:NAME_FIELD], name["statements"]) for name in unit["names"]]
        if json_names != page["names"]:
            for mine, theirs in zip(json_names, page["names"] + [None] * len(json_names)):
                if mine != theirs:
                    problem(f"unit {n}: {mine!r} in the JSON, {theirs!r} printed")
                    break
        # Each reference's line is a line of its statement that holds the word.
        statement_of = {}
        text_of = {}
        current = 0
        for file_line, statement, text in page["lines"]:
            if statement is not None:
                current = statement
            statement_of[file_line] = current
            text_of[file_line] = text.upper() if folded else text
        for name in unit["names"]:
            if len(name["lines"]) != len(name["statements"]):
                problem(f"unit {n}: {name['name']!r} has {len(name['lines'])} lines for "
                        f"{len(name['statements'])} statements")
                continue
            for statement, line in zip(name["statements"], name["lines"]):
                references += 1
                if statement_of.get(line) != statement or name["name"] not in text_of[line][:72]:
                    problem(f"unit {n}: {name['name']!r} in statement {statement} at file line "
                            f"{line}, which is {text_of.get(line)!r}")
    if problems:
        print(f"{len(problems)} differences")
        return 1
    print(f"{len(units)} units, {sum(len(u['names']) for u in units)} names, {references} "
          f"references: the JSON and the printed pages agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
