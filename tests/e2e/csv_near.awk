# Compares two CSV files (RFC 4180 quoting) field by field:
#
#   awk -f csv_near.awk EXPECTED ACTUAL
#
# Texts must be equal; numbers (a decimal or exponent form, inf, -0) agree
# when |actual - expected| <= atol + rtol * |expected|, by default 1e-6 and
# 1e-9: a table written with every digit of a double, against values worked
# out by a separate calculation whose rounding differs in the last digits.
# Exit status 0 when the files agree line for line, 1 otherwise (the first
# mismatches on standard output).
function split_csv(line, out,    n, i, c, f, q) {
  n = 0; f = ""; q = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (q) {
      if (c == "\"") {
        if (substr(line, i + 1, 1) == "\"") { f = f c; i++ } else q = 0
      } else f = f c
    } else if (c == "\"") q = 1
    else if (c == ",") { out[++n] = f; f = "" }
    else f = f c
  }
  out[++n] = f
  return n
}
function numeric(s) { return s ~ /^-?(inf|[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)$/ }
function absolute(x) { return x < 0 ? -x : x }
function report(what) {
  if (++mismatches <= 10) print "line " FNR ": " what
}
BEGIN {
  if (atol == "") atol = 1e-6
  if (rtol == "") rtol = 1e-9
}
FNR == NR { expected[FNR] = $0; lines = FNR; next }
{
  if (FNR > lines) { report("not expected: " $0); next }
  ne = split_csv(expected[FNR], e)
  na = split_csv($0, a)
  if (ne != na) { report(na " fields, expected " ne ": " $0); next }
  for (k = 1; k <= ne; k++) {
    if (numeric(e[k]) && numeric(a[k])) {
      if (e[k] ~ /inf/ || a[k] ~ /inf/) { if (e[k] != a[k]) report("field " k ": " a[k] ", expected " e[k]); continue }
      if (absolute(a[k] - e[k]) > atol + rtol * absolute(e[k])) report("field " k ": " a[k] ", expected " e[k])
    } else if (e[k] != a[k]) report("field " k ": \"" a[k] "\", expected \"" e[k] "\"")
  }
  seen = FNR
}
END {
  if (seen < lines) report("the file ends after line " seen " of " lines)
  exit mismatches > 0
}
