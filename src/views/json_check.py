#!/usr/bin/env python3
"""Checks fxref's JSON against the printed cross-reference pages of the same run.

Usage: json_check.py LISTING JSON SCHEMA [--folded]

LISTING is the printed output, JSON the --json document of the same run, SCHEMA the
document's JSON Schema, which it must meet (the parts of JSON Schema that the schema
uses: types, constants, required and no other properties, items, least values and
sizes, oneOf and references within the schema), and say it is complete. The
listing is read on its own terms (its lines, numbers and pages; the
source's lines must be short enough that none is broken at the printer's width), and
must give, unit by unit, the same names in the same order with the same statement
numbers as the JSON, the same count of references not recorded, and the same file
lines. Each reference's file line must be a line of its statement that holds the
word (in either case with --folded, for a run that folds names). Prints what differs and exits 1; prints a summary and exits 0 when all agrees.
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


def main():
    listing, document, schema = sys.argv[1:4]
    folded = sys.argv[4:5] == ["--folded"]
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
