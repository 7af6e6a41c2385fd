# Writes NEWS as a Debian changelog: one entry for each release, newest first.
#
# NEWS is read in this form (anything before the first release is its title):
#   * Noteworthy changes in release VERSION (YYYY-MM-DD) [...]   a release
#   ** Heading                                                    a group of items
#     An item: two blanks, then its text; its further lines      one item, ended by
#     are indented alike.                                         a blank line
# A group becomes "  * Heading:" with its items as "    - " below it; an item outside a
# group becomes "  * " itself. A group without items is left out. Every entry is signed
# by the maintainer at midnight UTC of the release's date. Anything else in a release
# is an error, so that a mistake in NEWS stops the build rather than the changelog.
#
# Variables: package, maintainer ("Name <address>"), distribution (default unstable).

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

# The day of the week, 0 for Sunday, of a date in the Gregorian calendar.
function weekday(y, m, d,   offsets) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", offsets, " ")
  if (m < 3) y--
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + offsets[m] + d) % 7
}

function sign() {
  if (version == "") return
  if (!items) fail("release " version " has no items")
  printf "\n -- %s  %s\n", maintainer, date
  version = ""
}

BEGIN {
  if (package == "" || maintainer == "") {
    print "news-to-changelog.awk: set package and maintainer" > "/dev/stderr"
    failed = 1
    exit 1
  }
  if (distribution == "") distribution = "unstable"
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
}

/^\* / {
  if ($0 !~ /^\* Noteworthy changes in release [^ ]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)/)
    fail("a release heading reads: * Noteworthy changes in release VERSION (YYYY-MM-DD)")
  sign()
  if (entries++) print ""
  version = $6
  split(substr($7, 2, 10), ymd, "-")
  y = ymd[1] + 0; m = ymd[2] + 0; d = ymd[3] + 0
  if (m < 1 || m > 12 || d < 1 || d > 31) fail("no such date: " $7)
  date = sprintf("%s, %02d %s %04d 00:00:00 +0000", days[weekday(y, m, d) + 1], d, months[m], y)
  printf "%s (%s) %s; urgency=medium\n\n", package, version, distribution
  group = ""; items = 0; inItem = 0
  next
}

version == "" { next }

/^\*\* / {
  group = substr($0, 4); groupShown = 0; inItem = 0
  next
}

/^[ \t]*$/ { inItem = 0; next }

/^  [^ ]/ && !inItem {
  text = substr($0, 3)
  if (group == "") {
    print "  * " text
    indent = "    "
  } else {
    if (!groupShown) print "  * " group ":"
    groupShown = 1
    print "    - " text
    indent = "      "
  }
  inItem = 1; items++
  next
}

/^  / && inItem { print indent substr($0, 3); next }

{ fail("expected a release, a group heading or an item indented by two blanks") }

END {
  if (failed) exit 1
  if (!entries) fail("no release found")
  sign()
}
