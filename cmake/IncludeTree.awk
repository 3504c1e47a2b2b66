# The reading of the preprocessor's output behind CheckIncludes.cmake (mawk or any POSIX awk): the
# tree of the includes that a compile made, as the compiler's -H shows it, each include with the
# line of the file that makes it: "<a dot a level> <file>\t<line>", the file as the compiler named
# it. It follows the line markers of the output (the compiler's -E): "# <line> "<file>" <flags>",
# where flag 1 enters an included file and flag 2 returns to the file that included it; a marker
# without either moves within the file, or names one of the compiler's own texts ("<built-in>",
# "<command-line>") at the start. Each other line of the output is one line of the file, so the
# line of an include is the one that the including file had reached when its marker entered the
# included file. The compiler's own texts include no file of the tree (a file given on the command
# line is read in a tree of its own): neither they nor what they include are shown.
/^# [0-9]+ "/ {
    rest = substr($0, index($0, "\"") + 1)
    # The file's name, a quote or a backslash in it written after a backslash; then its flags.
    name = ""
    for (i = 1; i <= length(rest); i++) {
        c = substr(rest, i, 1)
        if (c == "\\") { i++; name = name substr(rest, i, 1); continue }
        if (c == "\"") break
        name = name c
    }
    flags = " " substr(rest, i + 1) " "
    if (index(flags, " 1 ") > 0) {
        if (!hidden[depth] && name !~ /^</) {
            dots = ""
            for (k = 0; k <= depth; k++) dots = dots "."
            print dots " " name "\t" line
        }
        depth++
        hidden[depth] = hidden[depth - 1] || name ~ /^</
    } else if (index(flags, " 2 ") > 0) {
        if (depth > 0) depth--
    } else {
        hidden[depth] = (depth > 0 && hidden[depth - 1]) || name ~ /^</
    }
    line = $2 + 0
    next
}
{ line++ }
