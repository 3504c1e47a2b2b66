# The reading of the code behind CheckPrimitives.cmake (mawk or any POSIX awk, after
# BuildReading.awk): the calls of one archive or object that name a primitive or one of the literals,
# each after the last line of source that objdump gave before it; where that line is in a header
# outside the tree (the C++ library's stream, inlined), the first line of the tree that the code was
# inlined into. It reads, in order, the folder each object was compiled in (compiled), its symbols
# (objdump -t) and the strings of its read-only data (readelf --string-dump), then the disassembly
# with its lines and relocations on its input. Output: "M <object>" begins each object, "C
# <path>:<line>\t<primitive>" is a call.

# A line's path, "<path>:<line>", as this build has it: from its folder when the object was compiled
# in another, without "." and "..".
function here(l,   f) {
  sub(/ [(].*$/, "", l); f = (m in folder) ? folder[m] : whole
  if (f != build && index(l, f "/") == 1) l = build substr(l, length(f) + 1)
  return normalized(l)
}
FILENAME == symbols && /:[ \t]+file format / { m = $0; sub(/:[ \t]+file format.*/, "", m); next }
FILENAME == symbols && /\t/ {
  split($0, half, "\t"); n = split(half[1], left, /[ \t]+/); k = split(half[2], right, /[ \t]+/)
  if (left[n] ~ /^\.rodata/) { symsec[m, right[k]] = left[n]; symval[m, right[k]] = hex(left[1]) }
  next
}
FILENAME == strings && /^File: / { s = $0; sub(/^File: .*[(]/, "", s); sub(/[)]$/, "", s); m = s; next }
FILENAME == strings && /^String dump of section '/ { sec = $0; sub(/^String dump of section '/, "", sec); sub(/':$/, "", sec); next }
FILENAME == strings && /^ +\[ *[0-9a-f]+\]  / {
  off = $0; sub(/^ +\[ */, "", off); sub(/\].*/, "", off); text = $0; sub(/^ +\[ *[0-9a-f]+\]  /, "", text)
  if (text ~ literals) lit[m, sec, hex(off)] = text
  next
}
FILENAME == compiled { split($0, half, "\t"); folder[half[1]] = half[2]; next }
FILENAME == symbols || FILENAME == strings { next }
/:[ \t]+file format / { m = $0; sub(/:[ \t]+file format.*/, "", m); print "M " m; loc = ""; next }
/^\// { loc = here($0); intree = index(loc, tree) == 1; next }
/^inlined by \// {
  if (!intree) { l = $0; sub(/^inlined by /, "", l); l = here(l); if (index(l, tree) == 1) { loc = l; intree = 1 } }
  next
}
/^[ \t]+[0-9a-f]+: R_[A-Z0-9_]+[ \t]/ {
  rel = $0; sub(/^[ \t]+[0-9a-f]+: /, "", rel); type = rel; sub(/[ \t].*$/, "", type)
  sym = rel; sub(/^R_[A-Z0-9_]+[ \t]+/, "", sym); add = 0
  if (match(sym, /[-+]0x[0-9a-f]+$/)) {
    add = hex(substr(sym, RSTART + 3)); if (substr(sym, RSTART, 1) == "-") add = -add
    sym = substr(sym, 1, RSTART - 1)
  }
  if (sym ~ pattern) print "C " loc "\t" sym
  # A literal: where the reference points, a PC-relative one counted from the end of its field.
  base = -1
  if (sym ~ /^\.rodata/) { sect = sym; base = 0 } else if ((m, sym) in symsec) { sect = symsec[m, sym]; base = symval[m, sym] }
  at = base + add + (type ~ /PC32|PLT32|GOTPC/ ? 4 : 0)
  if (base >= 0 && (m, sect, at) in lit) print "C " loc "\t\"" lit[m, sect, at] "\""
}
