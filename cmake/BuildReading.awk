# Functions of the build checks' readings of objdump and readelf (CheckPrimitives.awk,
# CheckPrimitivesGiven.awk, CheckHooks.awk), loaded before them (awk -f BuildReading.awk -f <the
# reading>).

# A hexadecimal number ("0x2a" or "2a").
function hex(s,   n, i) {
    n = 0; s = tolower(s); sub(/^0x/, "", s)
    for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n
}

# An absolute path without "." and "..".
function normalized(p,   n, i, part, out, k) {
    n = split(p, part, "/"); k = 0
    for (i = 2; i <= n; i++) {
        if (part[i] == "." || part[i] == "") continue
        if (part[i] == "..") { if (k > 0) k--; continue }
        out[++k] = part[i]
    }
    p = ""; for (i = 1; i <= k; i++) p = p "/" out[i]
    return p
}

# The operands of an instruction, split at the commas outside brackets, into k; answers how many.
function operands(ops, k,   n, depth, i, c, from) {
    n = 0; depth = 0; from = 1
    if (ops == "") return 0
    for (i = 1; i <= length(ops); i++) {
        c = substr(ops, i, 1)
        if (c == "(") depth++
        else if (c == ")") depth--
        else if (c == "," && depth == 0) { k[++n] = substr(ops, from, i - from); from = i + 1 }
    }
    k[++n] = substr(ops, from)
    return n
}

# ---- names ----------------------------------------------------------------------------------------
# A demangled name without its arguments and its anonymous namespaces (as the README writes it).
function bare(s,   a) {
    gsub(/\(anonymous namespace\)::/, "", s)
    sub(/ const$/, "", s)
    a = arguments(s)
    return substr(s, 1, length(s) - length(a))
}

function last(s,   i) {
    s = bare(s)
    gsub(/\[abi:[^]]*\]/, "", s)
    while ((i = index(s, "::")) > 0) s = substr(s, i + 2)
    return s
}

# The arguments of a demangled name of a function, in their brackets ("" for none given).
function arguments(s,   depth, i, c) {
    sub(/ const$/, "", s)
    if (substr(s, length(s), 1) != ")") return ""
    depth = 0
    for (i = length(s); i > 0; i--) {
        c = substr(s, i, 1)
        if (c == ")") depth++
        else if (c == "(" && --depth == 0) return substr(s, i)
    }
    return ""
}

# ---- the debugging information ------------------------------------------------------------------
# readInfo(line) reads a line of readelf --debug-dump=info,addr of one object (BuildReading.cmake)
# into the arrays of its DIEs, by their offsets: tag (DW_TAG_ without its prefix), kids (the
# offsets of the DIEs under it, each after a blank), dname, dlink (the linkage name), dtype, dspec
# (the declaration it completes), dorig (its abstract origin), dparent (the DIE it stands in), daddr
# (its fixed address, or a thread-local variable's place in the thread's storage), dsize (its size
# in bytes), dlow (it has code), dart (artificial), ddecl (a declaration), dext (external), dcont
# (a containing type: a class with virtual functions), and dfile and dline (where it is declared: a
# file of the unit's line table, and a line); cu is the compile unit, compdir its folder. With the
# line table in the dump (--debug-dump=rawline), it reads the table's folders and files, for
# declPlace.
# What the reading cannot follow is kept in notRead[obj, m] (the first of each object), for the
# reading that loads this to tell (unreadSaid). It reads too the places of thread-local variables
# that brenik_thread_places (BuildReading.cmake) writes after the dump.
# forgetDies() lets them go once the object is judged, after resolveAddresses() has read DWARF 5's
# addresses by index and those places.
function readInfo(line,   d, depth, o, t, a, attr, v, cell, n) {
    if (line ~ /^  Compilation Unit @ offset /) {
        unitat = line; sub(/^  Compilation Unit @ offset /, "", unitat); sub(/:.*/, "", unitat); unitat = hex(unitat)
    } else if (line ~ /^  For compilation unit at offset /) {
        addrunit = line; sub(/^  For compilation unit at offset /, "", addrunit); sub(/:.*/, "", addrunit)
        addrunit = hex(addrunit)
    } else if (line ~ /^\t[0-9]+:\t[0-9a-f]+$/) {
        split(line, cell, "\t"); sub(/:$/, "", cell[2]); addrs[addrunit, cell[2] + 0] = hex(cell[3])
    } else if (line ~ /^ <[0-9]+><[0-9a-f]+>: Abbrev Number: [0-9]+ \(DW_TAG_/) {
        d = line; sub(/^ </, "", d); depth = d; sub(/>.*/, "", depth); o = d; sub(/^[0-9]+></, "", o); sub(/>.*/, "", o)
        t = line; sub(/.*\(DW_TAG_/, "", t); sub(/\).*/, "", t)
        die = o; tag[die] = t; dieStack[depth] = die
        if (depth > 0) { kids[dieStack[depth - 1]] = kids[dieStack[depth - 1]] " " die; dparent[die] = dieStack[depth - 1] }
        if (t == "compile_unit") cu = die
    } else if (line ~ /^    <[0-9a-f]+> +DW_AT_/) {
        a = line; sub(/^    <[0-9a-f]+> +DW_AT_/, "", a); attr = a; sub(/[ :].*/, "", attr)
        v = a; sub(/^[a-z_]+ *:[ \t]*/, "", v)
        if (attr == "name" || attr == "linkage_name" || attr == "comp_dir") {
            # A string in place, or by its offset or (DWARF 5) its index in the object's tables.
            sub(/^\((indirect|indexed) (line )?string[^)]*\): /, "", v)
            if (attr == "name") dname[die] = v; else if (attr == "linkage_name") dlink[die] = v; else compdir = v
        } else if (attr == "type" || attr == "specification" || attr == "abstract_origin") {
            # Another DIE of the object, by its offset; one by a type unit's signature the reading
            # cannot follow.
            if (v !~ /^<0x[0-9a-f]+>/) { unread(obj, m, "DW_AT_" attr " " v); return 1 }
            sub(/^</, "", v); sub(/>.*/, "", v); v = hexkey(v)
            if (attr == "type") dtype[die] = v; else if (attr == "specification") dspec[die] = v; else dorig[die] = v
        }
        # A fixed address: in place (DW_OP_addr), or by its index in the unit's table of addresses
        # (DW_OP_addrx, DWARF 5), which follows the DIEs. What follows the address computes the value
        # kept there (clang keeps a bool that is only set as a byte).
        else if (attr == "location" && v ~ /\(DW_OP_addr: [0-9a-f]+[;)]/) { sub(/.*DW_OP_addr: /, "", v); sub(/[;)].*/, "", v); daddr[die] = hex(v) }
        else if (attr == "location" && v ~ /\(DW_OP_addrx <(0x)?[0-9a-f]+>[;)]/) {
            sub(/.*DW_OP_addrx </, "", v); sub(/>.*/, "", v); daddrx[die] = hex(v); dunit[die] = unitat
        }
        # A thread's own variable: its place in the thread's storage, a constant that a relocation
        # gives (DW_OP_const8u or const4u, then DW_OP_form_tls_address or its GNU name), which
        # stands two bytes into the attribute (after the expression's length and the operation).
        # Where readelf could not apply that relocation, the place comes after the dump.
        else if (attr == "location" && v ~ /\(DW_OP_const[48]u: [0-9]+; DW_OP_(form_tls_address|GNU_push_tls_address)/) {
            sub(/.*DW_OP_const[48]u: /, "", v); sub(/;.*/, "", v); daddr[die] = v + 0
            o = line; sub(/^    </, "", o); sub(/>.*/, "", o); dtls[die] = hex(o) + 2
        }
        else if (attr == "low_pc" || attr == "ranges") dlow[die] = 1
        else if (attr == "artificial") dart[die] = 1
        else if (attr == "declaration") ddecl[die] = 1
        else if (attr == "external") dext[die] = 1
        else if (attr == "containing_type") dcont[die] = 1
        else if (attr == "byte_size") dsize[die] = v + 0
        else if (attr == "decl_file") dfile[die] = v + 0
        else if (attr == "decl_line") dline[die] = v + 0
    } else if (line ~ /^ The Directory Table/) {
        # The first line table of the object: its unit's (each object of the tree holds one unit).
        lineTable = ++lineTables == 1 ? "dir" : ""
    } else if (line ~ /^ The File Name Table/) {
        lineTable = lineTables == 1 ? "file" : ""
    } else if (line ~ /^ Line Number Statements:/) {
        lineTable = ""
    } else if (lineTable != "" && line ~ /^  [0-9]+\t/) {
        # "  <entry>\t<name>" for a folder; "  <entry>\t<folder>\t...\t<name>" for a file (DWARF 4
        # gives its time and size, clang's DWARF 5 an MD5 between), each name in place or by its
        # offset in the table of strings.
        n = split(line, cell, "\t"); v = cell[n]; sub(/^\((indirect|indexed) (line )?string[^)]*\): /, "", v)
        if (lineTable == "dir") lineDir[cell[1] + 0] = v
        else { lineFileName[cell[1] + 0] = v; lineFileDir[cell[1] + 0] = cell[2] + 0 }
    } else if (line ~ /^  Thread-local place at [0-9a-f]+: [0-9a-f]+ [-+] [0-9a-f]+$/) {
        split(line, cell, " ")
        sub(/:$/, "", cell[4])
        tlsplace[hex(cell[4])] = hex(cell[5]) + (cell[6] == "-" ? -hex(cell[7]) : hex(cell[7]))
    } else {
        return 0
    }
    return 1
}

# Records that the debugging information of the object m of obj gives what the reading cannot read.
function unread(o, mm, what) {
    if (!((o, mm) in notRead)) notRead[o, mm] = what
}

# What the checks say of an object whose debugging information gives what a reading cannot read
# (what): why, and what to do.
function unreadSaid(what) {
    return "the check cannot read its debugging information (" what "): it tells too little, or in a form " \
           "that the check cannot follow (built with -g1, or with options other than the tree's: types apart, " \
           "split units): build it as the tree does (brenik_debug_information: -g, whole units)"
}

# The object as the checks name it: "<archive>(<member>)", or the object file.
function objectName(o, mm) { return (mm == "" || mm == o) ? o : o "(" mm ")" }

function resolveAddresses(   d) {
    for (d in dtls) if (dtls[d] in tlsplace) daddr[d] = tlsplace[dtls[d]]
    for (d in daddrx) {
        if ((dunit[d], daddrx[d]) in addrs) daddr[d] = addrs[dunit[d], daddrx[d]]
        else unread(obj, m, "DW_OP_addrx <" daddrx[d] ">, an index that its table of addresses lacks")
    }
}

function forgetDies() {
    delete tag; delete dname; delete dlink; delete dtype; delete dspec; delete dorig; delete daddr
    delete daddrx; delete dunit; delete addrs; delete dlow; delete dart; delete ddecl; delete dext; delete dcont
    delete dsize; delete kids; delete dparent; delete dieStack; delete dtls; delete tlsplace
    delete dfile; delete dline; delete lineDir; delete lineFileName; delete lineFileDir
    cu = ""; compdir = ""; lineTable = ""; lineTables = 0
}

# Where a DIE is declared, "<path>:<line>" (the path whole, as the unit names it from its folder),
# by its own attributes or those of the DIE that it completes (its declaration, its abstract
# origin); "" where the dump tells neither its file nor its line.
function declPlace(die,   d, i, name, dir) {
    d = die
    if (!(d in dline)) d = ((die in dspec) && (dspec[die] in dline)) ? dspec[die] : ((die in dorig) && (dorig[die] in dline)) ? dorig[die] : ""
    if (d == "" || !(d in dfile) || !(dfile[d] in lineFileName)) return ""
    i = dfile[d]; name = lineFileName[i]
    if (substr(name, 1, 1) != "/") {
        dir = (lineFileDir[i] in lineDir) ? lineDir[lineFileDir[i]] : ""
        if (substr(dir, 1, 1) != "/") dir = compdir (dir == "" ? "" : "/" dir)
        name = dir "/" name
    }
    return normalized(name) ":" dline[d]
}

# A DIE's offset as the DIE lines write it ("<0x2b>" gives "2b").
function hexkey(v) { sub(/^0x/, "", v); return v }

# An attribute of a DIE, or of the one it completes (its declaration, its abstract origin).
function attrOf(arr, die) {
    if (die in arr) return arr[die]
    if ((die in dspec) && (dspec[die] in arr)) return arr[dspec[die]]
    if (die in dorig) {
        if (dorig[die] in arr) return arr[dorig[die]]
        if ((dorig[die] in dspec) && (dspec[dorig[die]] in arr)) return arr[dspec[dorig[die]]]
    }
    return ""
}

# Whether a list of DIEs (each after a blank) holds a parameter that tells its type, or the DIE it
# stands for does (a DIE of code whose parameters a declaration or an abstract origin describes).
function typedParams(list,   n, k, i) {
    n = split(list, k, " ")
    for (i = 1; i <= n; i++)
        if (tag[k[i]] == "formal_parameter" && ((k[i] in dtype) || (k[i] in dorig))) return 1
    return 0
}

# The DIEs under a subprogram's DIE that hold its parameters: its own, or those of the DIE that it
# completes (its declaration, its abstract origin).
function paramsOf(d) {
    if (typedParams(kids[d])) return kids[d]
    return kids[(d in dspec) ? dspec[d] : (d in dorig) ? dorig[d] : ""]
}

# A type without its names, qualifiers and references.
function plain(t,   n) {
    for (n = 0; n < 64 && t != "" && tag[t] ~ /^(typedef|const_type|volatile_type|restrict_type|atomic_type|reference_type|rvalue_reference_type)$/; n++)
        t = (t in dtype) ? dtype[t] : ""
    return t
}


# A type without its names and qualifiers (a reference stays).
function unqualified(t,   n) {
    for (n = 0; n < 64 && t != "" && tag[t] ~ /^(typedef|const_type|volatile_type|restrict_type|atomic_type)$/; n++)
        t = (t in dtype) ? dtype[t] : ""
    return t
}
