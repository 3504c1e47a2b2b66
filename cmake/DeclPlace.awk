# The reading behind CheckPrimitives.cmake of where a variable of one object is defined (mawk or any
# POSIX awk, after BuildReading.awk), to name the table in data that holds a primitive's address:
# its input is readelf --debug-dump=info,addr,rawline of the object; the variables name (the
# variable's symbol) and place (where it stands in its section, hexadecimal) tell which variable.
# Output: "<path>:<line>" where the debugging information tells it, else nothing.
{ readInfo($0) }
END {
    resolveAddresses()
    at = hex(place)
    for (d in tag) {
        if (tag[d] != "variable" || !(d in daddr) || daddr[d] != at) continue
        n = attrOf(dname, d)
        # By its symbol: its linkage name, its name, or a static local's name in its mangled symbol.
        if (attrOf(dlink, d) == name || n == name || (n != "" && index(name, length(n) n) > 0)) {
            p = declPlace(d)
            if (p != "") { print p; exit }
        }
    }
}
