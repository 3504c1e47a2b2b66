# Functions of the build checks' readings of objdump and readelf (CheckPrimitives.awk,
# CheckHooks.awk), loaded before them (awk -f BuildReading.awk -f <the reading>).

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
