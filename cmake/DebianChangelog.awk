# SPDX-License-Identifier: GPL-3.0-or-later
# CHANGELOG.md as a Debian changelog: every "## X.Y.Z (YYYY-MM-DD)" heading becomes an entry
# of that version and date, its "- " lines the entry's items, wrapped within 80 columns. An
# "## Unreleased" heading at the top becomes an UNRELEASED entry of the version and date given
# as unreleased_version and today (YYYY-MM-DD). Anything else in a heading is an error.
# Variables: package, maintainer, unreleased_version, today.

function weekday(y, m, d,    t) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
  if (m < 3) y -= 1
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
}

function rfc2822(date,    p, days, months) {
  split(date, p, "-")
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
  return days[weekday(p[1] + 0, p[2] + 0, p[3] + 0) + 1] ", " p[3] " " months[p[2] + 0] " " \
    p[1] " 00:00:00 +0000"
}

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

# Prints the item, its words filled into lines of at most 78 columns.
function flushItem(    n, words, i, line) {
  if (item == "") return
  n = split(item, words, " ")
  line = "  *"
  for (i = 1; i <= n; i++) {
    if (length(line) + 1 + length(words[i]) > 78 && line != "  *" && line != "   ") {
      print line
      line = "   "
    }
    line = line " " words[i]
  }
  print line
  item = ""
}

function closeEntry() {
  flushItem()
  if (!open) return
  if (!items) fail("the release " version " lists no change")
  print ""
  print " -- " maintainer "  " rfc2822(date)
  open = 0
}

function openEntry(v, d, distribution) {
  closeEntry()
  if (entries) print ""
  version = v
  date = d
  print package " (" v ") " distribution "; urgency=medium"
  print ""
  open = 1
  items = 0
  entries++
}

/^# / && !entries { next }
/^## / {
  if ($0 == "## Unreleased") {
    if (entries) fail("\"## Unreleased\" must be the first heading")
    openEntry(unreleased_version, today, "UNRELEASED")
    next
  }
  if ($0 !~ /^## [0-9]+\.[0-9]+\.[0-9]+ \([0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]\)$/)
    fail("a release heading is \"## X.Y.Z (YYYY-MM-DD)\", not \"" $0 "\"")
  split($0, parts, /[ ()]+/)
  openEntry(parts[2], parts[3], "unstable")
  next
}
/^- / {
  if (!open) fail("a change before the first heading")
  flushItem()
  item = substr($0, 3)
  items++
  next
}
/^[ \t]+[^ \t]/ {
  if (item == "") fail("an indented line outside a change")
  sub(/^[ \t]+/, "")
  item = item " " $0
  next
}
/^[ \t]*$/ { flushItem(); next }
{ fail("a line that is neither a heading nor a change: \"" $0 "\"") }

END {
  if (failed) exit 1
  if (!entries) {
    print FILENAME ": no release heading" > "/dev/stderr"
    exit 1
  }
  closeEntry()
}
