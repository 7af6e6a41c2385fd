#!/usr/bin/env bash
# The "global" member that fxref-global --json writes for a few small files, inside a
# program's document and a run's document, meets the JSON schema; a member the schema
# does not know, or a kind it does not list, does not.
#   global_json_test.sh FXREF_GLOBAL SOURCE_DIR
set -euo pipefail
tool=$1 root=$2
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cat >a.f <<'F'
      PROGRAM MAIN
      EXTERNAL FCN
      COMMON /LEN/ A(10)
      CALL SOLVE(FCN, 3)
      CALL NOWHERE
      END
F
cat >b.f <<'F'
      SUBROUTINE SOLVE(F, N)
      COMMON /LEN/ A(11)
      CALL F(N)
      END
      SUBROUTINE FCN(N)
      RETURN
      ENTRY FCN2(N)
      END
      BLOCK DATA
      COMMON /LEN/ B(10)
      END
F
"$tool" --json a.f b.f >global.json
python3 - "$root/docs/fxref-json.schema.json" global.json "$root/src/views" <<'PY'
import copy, json, sys
sys.path.insert(0, sys.argv[3])
from json_check import schema_problems
schema = json.load(open(sys.argv[1], encoding="utf-8"))
value = json.load(open(sys.argv[2], encoding="utf-8"))
failed = False
def check(document, expect_problems, what):
    global failed
    problems = schema_problems(document, schema)
    if bool(problems) != expect_problems:
        print(f"{what}: {'no problem found' if expect_problems else problems}")
        failed = True
units = {(u["name"], u["kind"]) for u in value["units"]}
if units != {("MAIN", "PROGRAM"), ("SOLVE", "SUBROUTINE"), ("FCN", "SUBROUTINE"), ("FCN2", "ENTRY")}:
    print("units:", units); failed = True
if value["undefined"] != ["NOWHERE"] or value["common_blocks"][0]["layouts_differ"] is not True:
    print("answers:", value); failed = True
program = {"version": 3, "program": "a.f", "units": [], "complete": True, "global": value}
run = {"version": 3, "complete": True, "files": [{"program": "a.f", "problem": "none"}],
       "global": value}
check(program, False, "a program's document")
check(run, False, "a run's document")
odd = copy.deepcopy(run); odd["global"]["units"][0]["kind"] = "MODULE"
check(odd, True, "a kind the schema does not list")
odd = copy.deepcopy(run); odd["global"]["common_blocks"][0]["extra"] = 1
check(odd, True, "a member the schema does not know")
odd = copy.deepcopy(run); del odd["global"]["never_called"]
check(odd, True, "a member missing")
sys.exit(1 if failed else 0)
PY
echo "the global member meets the schema"
