# The reading of the code behind CheckPrimitives.cmake (mawk or any POSIX awk, after
# BuildReading.awk): the calls of one archive or object that name a primitive or one of the literals,
# each after the last line of source that objdump gave before it; where that line is in a header
# outside the tree (the C++ library's stream, inlined), the first line of the tree that the code was
# inlined into. It reads, in order, the folder each object was compiled in (compiled), its symbols
# (objdump -t), the strings of its read-only data (readelf --string-dump), its relocations
# (datarel: objdump -r -C) and its line tables (rawline: readelf --debug-dump=rawline), then the
# disassembly with its lines and relocations on its input.
# Output: "M <object>" begins each object, "C <path>:<line>\t<primitive>" is a call, "A
# <object>\t<primitive>\t<variable>\t<place>" a reference in data, in the variable (its symbol, ""
# for none) at that place of its section (hexadecimal).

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
  # A variable: where it stands in its section, to name the one that a reference in data fills.
  if (substr($0, 24, 1) == "O") { nd = ++datas[m, left[n]]; dataName[m, left[n], nd] = right[k]; dataFrom[m, left[n], nd] = hex(left[1]); dataTo[m, left[n], nd] = hex(left[1]) + hex(right[1]) }
  # A class's table of virtual functions: where it stands in its section.
  if (right[k] ~ /^_ZTV/) { nv = ++vtables[m, left[n]]; vtfrom[m, left[n], nv] = hex(left[1]); vtto[m, left[n], nv] = hex(left[1]) + hex(right[1]) }
  next
}
# The references of the data (a pointer to a function in a table), but for those of a table of
# virtual functions, which only a call through a pointer follows, and of what only debuggers and
# unwinders read: "A <object>\t<primitive>".
FILENAME == datarel && /:[ \t]+file format / { m = $0; sub(/:[ \t]+file format.*/, "", m); next }
FILENAME == datarel && /^RELOCATION RECORDS FOR \[/ { sec = $0; sub(/^RELOCATION RECORDS FOR \[/, "", sec); sub(/\]:$/, "", sec); next }
# The line table's relocations: the section of each sequence's first address.
FILENAME == datarel && sec == ".debug_line" && /^[0-9a-f]+ R_X86_64_64 / { t = $3; sub(/[-+]0x[0-9a-f]+$/, "", t); lineSection[m, hex($1)] = t; next }
FILENAME == datarel && /^[0-9a-f]+ R_[A-Z0-9_]+ / {
  if (sec ~ /^\.(text|debug|eh_frame|gcc_except_table|note|comment|init_array|fini_array)/ || sec ~ /_ZTV/) next
  off = hex($1); sym = $0; sub(/^[0-9a-f]+ R_[A-Z0-9_]+ +/, "", sym); sub(/[-+]0x[0-9a-f]+$/, "", sym)
  if (sym !~ pattern) next
  for (i = 1; i <= vtables[m, sec]; i++) if (off >= vtfrom[m, sec, i] && off < vtto[m, sec, i]) next
  held = ""; heldAt = 0
  for (i = 1; i <= datas[m, sec]; i++) if (off >= dataFrom[m, sec, i] && off < dataTo[m, sec, i]) { held = dataName[m, sec, i]; heldAt = dataFrom[m, sec, i] }
  printf "A %s\t%s\t%s\t%x\n", m, sym, held, heldAt
  next
}
FILENAME == datarel { next }
# The line tables (readelf --debug-dump=rawline): binutils 2.40 names the first entry of a DWARF 5
# table (the unit's own source) where a row has the file register at 1, as it has unless set (gcc
# names there the first header whose code it put in a section of its own, an inline function of an
# unoptimised build). The places where the register is 1, by section and address, to name the
# right file when the two entries differ.
FILENAME == rawline && /^File: / { m = $0; sub(/^File: .*[(]/, "", m); sub(/[)]$/, "", m); next }
FILENAME == rawline && /^  DWARF Version: / { version = $3 + 0; next }
FILENAME == rawline && /^ The Directory Table/ { table = "dir"; next }
FILENAME == rawline && /^ The File Name Table/ { table = "file"; next }
FILENAME == rawline && /^ Line Number Statements:/ { table = ""; fileReg = 1; lineSec = ""; from = -1; next }
FILENAME == rawline && table != "" && /^  [0-9]+\t/ {
  n = split($0, cell, "\t"); name = cell[n]; sub(/^\(indirect (line )?string, offset: 0x[0-9a-f]+\): /, "", name)
  if (table == "dir") { dirOf[m, cell[1] + 0] = name; next }
  d = cell[2]; sub(/ .*/, "", d); d = d + 0
  if (substr(name, 1, 1) != "/") name = (substr(dirOf[m, d], 1, 1) == "/" ? "" : dirOf[m, 0] "/") dirOf[m, d] "/" name
  entry[m, cell[1] + 0] = normalized(name)
  next
}
FILENAME == rawline && /^  \[0x[0-9a-f]+\]  / {
  if ($0 ~ /Extended opcode 2: set Address to /) {
    off = $0; sub(/^  \[/, "", off); sub(/\].*/, "", off)
    lineSec = lineSection[m, hex(off) + 3]; from = -1
  }
  # Only what moves the address ("set Address to 0x1a40", "advance Address by 4 to 0x1a44",
  # "Advance PC by constant 17 to 0x1a55"; address 0 is written "0"): a column, a line, a flag or a
  # discriminator set "to" a number is none.
  if (match($0, /(set Address|[Aa]dvance Address by [0-9]+|Advance PC by (constant )?[0-9]+) to (0x[0-9a-f]+|[0-9]+)/)) {
    a = substr($0, RSTART, RLENGTH); sub(/.* to /, "", a); a = a ~ /^0x/ ? hex(a) : a + 0
    if ($0 ~ /set Address/) from = a
    pc = a
  }
  if ($0 ~ /Set File Name to entry / || $0 ~ /End of Sequence/) {
    if (version >= 5 && fileReg == 1 && lineSec != "" && from >= 0 && pc > from) {
      nr = ++fileOne[m, lineSec]; oneFrom[m, lineSec, nr] = from; oneTo[m, lineSec, nr] = pc
    }
    from = pc
    if ($0 ~ /End of Sequence/) { fileReg = 1; lineSec = ""; from = -1 }
    else { fileReg = $0; sub(/.*to entry /, "", fileReg); sub(/ .*/, "", fileReg); fileReg = fileReg + 0 }
  }
  next
}
FILENAME == rawline { next }

# The file of a row at address at of section sect whose file register is 1, where binutils names
# the first entry ("" where it names it right).
function fileOneAt(sect, at,   i) {
  if (!((m, 1) in entry) || entry[m, 0] == entry[m, 1]) return ""
  for (i = 1; i <= fileOne[m, sect]; i++) if (at >= oneFrom[m, sect, i] && at < oneTo[m, sect, i]) return entry[m, 1]
  return ""
}
FILENAME == strings && /^File: / { s = $0; sub(/^File: .*[(]/, "", s); sub(/[)]$/, "", s); m = s; next }
FILENAME == strings && /^String dump of section '/ { sec = $0; sub(/^String dump of section '/, "", sec); sub(/':$/, "", sec); next }
FILENAME == strings && /^ +\[ *[0-9a-f]+\]  / {
  off = $0; sub(/^ +\[ */, "", off); sub(/\].*/, "", off); text = $0; sub(/^ +\[ *[0-9a-f]+\]  /, "", text)
  if (text ~ literals) lit[m, sec, hex(off)] = text
  next
}
FILENAME == compiled { split($0, half, "\t"); folder[half[1]] = half[2]; next }
FILENAME == symbols || FILENAME == strings || FILENAME == datarel || FILENAME == rawline { next }
/:[ \t]+file format / { m = $0; sub(/:[ \t]+file format.*/, "", m); print "M " m; loc = ""; rowloc = ""; next }
/^Disassembly of section / { section = $0; sub(/^Disassembly of section /, "", section); sub(/:$/, "", section); next }
/^\// { rowloc = $0; loc = here($0); intree = index(loc, tree) == 1; next }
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
  # The row's file where binutils names the wrong one.
  field = $0; sub(/^[ \t]+/, "", field); sub(/:.*/, "", field)
  if (rowloc != "") {
    row = rowloc; sub(/ [(].*$/, "", row); line = row; sub(/.*:/, "", line); sub(/:[0-9]+$/, "", row)
    rightFile = fileOneAt(section, hex(field))
    if (rightFile != "" && normalized(row) == entry[m, 0] && index(here(rightFile ":" line), tree) == 1) loc = here(rightFile ":" line)
  }
  if (sym ~ pattern) print "C " loc "\t" sym
  # A literal: where the reference points, a PC-relative one counted from the end of its field.
  base = -1
  if (sym ~ /^\.rodata/) { sect = sym; base = 0 } else if ((m, sym) in symsec) { sect = symsec[m, sym]; base = symval[m, sym] }
  at = base + add + (type ~ /PC32|PLT32|GOTPC/ ? 4 : 0)
  if (base >= 0 && (m, sect, at) in lit) print "C " loc "\t\"" lit[m, sect, at] "\""
}
