# The functions that the files listed in CheckPrimitives.cmake give (mawk or any POSIX awk, after
# BuildReading.awk): every function that such a file exports and that takes a name and reaches a
# file by it counts as a primitive for every other file. The inputs come in this order: kind=exempt
# lines "<file>\t<function>" of the functions that are no primitive whatever they take and reach
# (the list's own judgement: they reach their file through the walk, or take no file's name), then for each object of a listed file (but for the walk's own), after
# assignments of file (its path under src/), obj and m (the object, as the check names it):
#   kind=sym    objdump -t of the object       its symbols, mangled
#   kind=dsym   objdump -t -C of the object    the same lines, demangled
#   kind=info   readelf --debug-dump=info,addr the types of the parameters of its functions
#   kind=code   objdump -dr -C of the object   the code of each function, with its relocations
# The variables pattern and harmless are the regular expressions of the primitives, as the
# demangler names them, and of what they hold that reaches no file; stringClasses names the
# project's strings, each between blanks (CheckPrimitives.cmake).
#
# A function takes a name when a parameter (not the object it is called on) gives it one (isName):
# characters by a pointer, a string of the C++ library or of the project's own, by value, by
# pointer or by any reference, a C structure that holds one (DIRECTORY, FILE_SPEC), or a container
# of them. It reaches a file by it when what that parameter holds at the start (its register,
# x86-64's calling convention) comes, through copies, the stack and what is read through it, to an
# argument of a call of a primitive, of a function of its file that reaches a file by that argument,
# or of a function that another such file gives. A member function that takes a name and keeps
# what it makes of it in a member of its object reaches a file too when a function of its class in
# its file reaches one by what that member holds (DVFile::SetName, for DVFile::Open); a function of
# its file whose address it hands on (a lambda made a function object) counts as called with all
# it holds.
# A function that answers the address of a primitive, or of a function that another such file
# gives (in its register of answers, or through a pointer that it was given), hands the primitive
# out: it counts as one itself.
# Calls through a pointer that the function did not take from its own file are not followed.
# Output, one a line: "G\t<file>\t<function>" (the function without its arguments) and
# "U\t<object>\t<what the check says of it>" for an object whose debugging information gives too
# little to tell (unreadSaid).

kind == "exempt" { split($0, w, "\t"); exempt[w[1], w[2]] = 1; next }

# ---- the symbols: each function's names and whether the object exports it ------------------------
kind == "sym" && FNR == 1 { delete keyat; delete outside }
kind == "sym" && /^[0-9a-f]+ .......  *[^\t]*\t[0-9a-f]+ / {
    flags = substr($0, 18, 7)
    name = substr($0, 26); undefined = name ~ /^\*UND\*\t/
    if (substr(flags, 7, 1) != "F" && !undefined) next
    sub(/^[^\t]*\t[0-9a-f]+ /, "", name); sub(/^\.hidden /, "", name)
    keyat[FNR] = name; outside[FNR] = undefined
    exportedat[FNR] = substr(flags, 1, 1) == "g" && substr(flags, 2, 1) != "w"
    next
}
kind == "dsym" && (FNR in keyat) {
    name = substr($0, 26); sub(/^[^\t]*\t[0-9a-f]+ /, "", name); sub(/^\.hidden /, "", name)
    demangled[file, keyat[FNR]] = name
    # A function that the object calls and another defines: only its name, for its arguments.
    if (outside[FNR]) next
    isfn[file, name] = 1
    objectOf[file] = objectName(obj, m)
    if (exportedat[FNR]) {
        giver[name] = file
        functions[file] = functions[file] "\n" name
    }
    next
}
kind == "sym" || kind == "dsym" { next }

# ---- the debugging information: each function's registers -----------------------------------------
kind == "info" { readInfo($0); next }

function judgeDies(   d, key, done) {
    if (cu == "") return
    resolveAddresses()
    for (d in tag)
        if (tag[d] == "subprogram" && (d in dlow)) describe(d, done)
    # A function that no DIE of its code describes (the compiler folded it into a twin): by the DIE
    # that declares it.
    for (d in tag)
        if (tag[d] == "subprogram" && (d in ddecl) && !(d in dlow)) {
            key = functionOf(d)
            if (key != "" && !(key in done)) describe(d, done)
        }
    forgetDies()
    delete namememo
}

# The demangled name of the function of this object that a subprogram's DIE describes ("" when
# none).
function functionOf(d,   fn) {
    fn = attrOf(dlink, d)
    if (fn == "") fn = attrOf(dname, d)
    return ((file, fn) in demangled) ? demangled[file, fn] : ""
}

# Which register (1 to 6: rdi, rsi, rdx, rcx, r8, r9) holds each parameter: the object that a member
# function is called on (thisreg), and each that takes a name (namereg).
function describe(d, done,   key, params, n, pk, j, p, ty, at, regs, r) {
    key = functionOf(d)
    if (key == "") return
    params = paramsOf(d)
    seen[file, key] = 1
    if (typedParams(params)) done[key] = 1
    at = inMemory(attrOf(dtype, d)) ? 2 : 1
    n = split(params, pk, " ")
    for (j = 1; j <= n; j++) {
        p = pk[j]
        if (tag[p] != "formal_parameter") continue
        ty = (p in dtype) ? dtype[p] : ((p in dorig) && (dorig[p] in dtype)) ? dtype[dorig[p]] : ""
        if ((p in dart) || ((p in dorig) && (dorig[p] in dart))) { thisreg[file, key] = at++; continue }
        regs = registers(ty)
        if (isName(ty, 0))
            for (r = at; r < at + regs && r <= 6; r++) names[file, key] = names[file, key] " a" r " "
        at += regs
    }
    # How many of the registers its arguments take (all six where it takes any number).
    arity[file, key] = at - 1
    for (j = 1; j <= n; j++) if (tag[pk[j]] == "unspecified_parameters") arity[file, key] = 6
}


# How many of the integer registers a value of the type takes as an argument: a class that cannot
# be copied as its bytes, or one larger than 16 bytes, goes by its address; a floating-point value
# takes none.
function registers(t,   p) {
    p = unqualified(t)
    if (p == "") return 1
    if (tag[p] == "base_type" && dname[p] ~ /float|double/) return 0
    if (tag[p] ~ /^(structure_type|class_type|union_type)$/) {
        if (!trivial(p) || !(p in dsize) || dsize[p] > 16) return 1
        return dsize[p] > 8 ? 2 : 1
    }
    return 1
}

# Whether an answer of the type comes back in memory whose address the caller gives first.
function inMemory(t,   p) {
    p = unqualified(t)
    return p != "" && tag[p] ~ /^(structure_type|class_type|union_type)$/ && (!trivial(p) || !(p in dsize) || dsize[p] > 16)
}

# Whether a class is copied as its bytes: no virtual functions, no destructor or copy of its own.
function trivial(c,   n, k, i) {
    if (c in dcont) return 0
    n = split(kids[c], k, " ")
    for (i = 1; i <= n; i++)
        if (tag[k[i]] == "subprogram" && !(k[i] in dart) && (dname[k[i]] ~ /^~/ || dname[k[i]] == dname[c])) return 0
    return 1
}

# Whether a value of the type gives the function a name: characters by a pointer (a C string,
# whether or not the function may write it: a name that it fills in, as mkstemp's template, is a
# name too), a list of them (char**, as a program's arguments), a string of the C++ library
# (std::string, std::string_view, std::filesystem::path) or of the project's own (the classes that
# the variable stringClasses names: DVString, DVStringArray), each by value, by pointer or by any
# reference; a structure (a struct, not a class: a record, not an object with behaviour of its own)
# without virtual functions whose members hold characters, such a string or such a structure by
# value (DIRECTORY, FILE_SPEC), given by value or by its own pointer; or a class template over any
# of these (a vector of names, an optional one). depth: how deep in such structures and templates.
function isName(t, depth,   p, r, k, n, i) {
    t = unqualified(t)
    if (t == "" || depth > 3) return 0
    if ((t, depth) in namememo) return namememo[t, depth]
    namememo[t, depth] = 0
    r = 0
    if (tag[t] ~ /^(reference_type|rvalue_reference_type)$/) {
        r = isName((t in dtype) ? dtype[t] : "", depth)
    } else if (tag[t] == "pointer_type" || tag[t] == "array_type") {
        p = plain((t in dtype) ? dtype[t] : "")
        if (p != "" && tag[p] == "base_type") r = dname[p] ~ /char/
        else if (p != "" && tag[p] ~ /^(pointer_type|array_type)$/) r = isName(p, depth + 1)
        # A structure by pointer: the parameter's own (a FILE_SPEC*), not one that a structure
        # points to; a string by pointer, wherever it stands.
        else if (p != "" && tag[p] ~ /^(structure_type|class_type)$/) r = isString(p) || (depth == 0 && isName(p, depth + 1))
    } else if (tag[t] ~ /^(structure_type|class_type)$/) {
        if (isString(t)) r = 1
        else if (dname[t] ~ /^function</) r = 0
        else {
            n = split(kids[t], k, " ")
            for (i = 1; i <= n && !r; i++)
                if (tag[k[i]] == "template_type_param" || (tag[t] == "structure_type" && !(t in dcont) && tag[k[i]] == "member" && !(k[i] in ddecl) && !(k[i] in dext)))
                    r = isName((k[i] in dtype) ? dtype[k[i]] : "", depth + 1)
        }
    }
    namememo[t, depth] = r
    return r
}

# Whether the class is a string: the C++ library's, or one of the project's (stringClasses).
function isString(t) {
    return dname[t] ~ /^basic_string(_view)?</ || (dname[t] == "path" && inFilesystem(t)) || index(stringClasses, " " dname[t] " ") > 0
}

function inFilesystem(t) {
    for (t = dparent[t]; t != ""; t = dparent[t])
        if (tag[t] == "namespace" && dname[t] == "filesystem") return 1
    return 0
}

# ---- the code: where what each argument holds goes -------------------------------------------------
# lab[<place>]: the arguments (" a1 " to " a6 ") whose values a register ("rax") or a slot of the
# stack ("rbp -24": its frame's register and its offset) holds, or a value made from them (read
# through them, computed from them, or answered by a call given them); slot[<register>]: the slot of
# the stack whose address the register holds, through which the register reaches the slots about it
# as the frame's register does (gcc's frame under AddressSanitizer, "lea -0x80(%rbp),%rbx" then
# "mov %rax,-0x40(%r12)" after "lea 0x60(%rbx),%r12", which may stand for the sanitizer's copy of
# the frame, laid out alike). The code is read in its order, as if it had no branches, twice (for
# what a loop brings back); a register that a call keeps and a slot of the stack gather all that the
# function puts there, so that a branch does not lose it; the registers that a call does not keep
# hold only what was put there last.
kind == "code" && FNR == 1 { judgeDies(); flush(); flushCold(); fn = "" }
kind == "code" && /^[0-9a-f]+ <.*>:$/ {
    flush()
    fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn)
    cold = sub(/ \[clone \.cold\]$/, "", fn)
    next
}
kind == "code" && /^ +[0-9a-f]+:\t/ {
    if (fn == "") next
    insn = $0; sub(/^ +[0-9a-f]+:\t/, "", insn)
    # The address of a function of the same section, which the assembler resolved: in the comment.
    hands = ""
    if (insn ~ /^lea .*# [0-9a-f]+ <.*>$/) { hands = insn; sub(/^[^#]*# [0-9a-f]+ </, "", hands); sub(/>$/, "", hands) }
    sub(/ *#.*$/, "", insn); sub(/^(rex\.[A-Z]* |notrack |bnd |lock )+/, "", insn)
    op = insn; sub(/ .*/, "", op)
    ops = insn; if (!sub(/^[a-z0-9.]+ +/, "", ops)) ops = ""
    at = $0; sub(/^ +/, "", at); sub(/:.*/, "", at)
    ni++; iop[ni] = op; iops[ni] = ops; icallee[ni] = ""; iat[ni] = hex(at); delete ihands[ni]; delete itakes[ni]
    if (hands != "" && hands != fn && ((file, hands) in isfn)) ihands[ni] = hands
    if (op ~ /^(call|jmp)/) {
        # Resolved by the relocation that follows, or by the name of a function of this object
        # (a jump to a place in the function is none: a branch).
        if (ops ~ /^[0-9a-f]+ <.*>$/) { t = ops; sub(/^[0-9a-f]+ </, "", t); sub(/>$/, "", t); if (t !~ /\+0x[0-9a-f]+$/ && t != fn) icallee[ni] = t }
    }
    next
}
kind == "code" && /^\t+[0-9a-f]+: R_X86_64_/ {
    if (ni == 0) next
    t = $0; sub(/^\t+[0-9a-f]+: R_[A-Z0-9_]+[ \t]+/, "", t); sub(/[-+]0x[0-9a-f]+$/, "", t)
    if (iop[ni] ~ /^(call|jmp)/) icallee[ni] = t
    # The address of a function of this object, handed on to be called back (a function object
    # made of a lambda, a callback).
    else if ((file, t) in isfn) ihands[ni] = t
    # The address of a function that the object does not define: a primitive's, or one that
    # another file gives, when the function answers it (judged at the end).
    else if (t !~ /^[._]/ || t ~ /^__/) itakes[ni] = t
    next
}
kind == "code" { next }

# Reads the function just buffered (fn; cold: the part of it that the compiler set apart, its
# unlikely paths, which starts with whatever the function held anywhere).
function flush(   pass, i, r, t) {
    if (fn == "" || ni == 0) { ni = 0; return }
    if (cold && !coldNow) {
        # Read once the object's other functions are: whichever section comes first.
        nc++; cfn[nc] = fn; cn[nc] = ni
        for (i = 1; i <= ni; i++) {
            cop[nc, i] = iop[i]; cops[nc, i] = iops[i]; ccallee[nc, i] = icallee[i]; cat[nc, i] = iat[i]
            if (i in ihands) chands[nc, i] = ihands[i]
            if (i in itakes) ctakes[nc, i] = itakes[i]
        }
        ni = 0
        return
    }
    delete lab; delete slot; delete arriving; delete isThis
    # The registers that the function makes its frame's pointers (rbp, or another that keeps a
    # realigned frame: clang's rbx under AddressSanitizer), else registers like the others.
    delete frame
    for (i = 1; i <= ni; i++) if (iop[i] ~ /^mov/ && iops[i] ~ /^%rsp,%(rbp|rbx|r1[2-5])$/) frame[substr(iops[i], 7)] = 1
    for (pass = 1; pass <= 2; pass++) {
        for (r in regname) if (!(regname[r] in kept)) delete lab[regname[r]]
        if (cold) { for (r in regname) lab[regname[r]] = join(lab[regname[r]], everHeld[file, fn]) }
        else {
            for (r = 1; r <= 6; r++) lab[argreg[r]] = " a" r " "
            if ((file, fn) in thisreg) isThis[argreg[thisreg[file, fn]]] = 1
        }
        recording = pass == 2
        dead = 0
        for (i = 1; i <= ni; i++) {
            # What the branches to this place bring (only they, after a jump or a return).
            for (r in regname)
                if (!(regname[r] in kept)) {
                    if (dead) { delete lab[regname[r]]; delete slot[regname[r]]; delete isThis[regname[r]] }
                    if ((iat[i], regname[r]) in arriving) lab[regname[r]] = join(lab[regname[r]], arriving[iat[i], regname[r]])
                }
            dead = 0
            if (iop[i] ~ /^(call|jmp)/ && (iop[i] ~ /^call/ || icallee[i] != "")) {
                call(icallee[i])
                dead = iop[i] ~ /^jmp/
            } else if (iop[i] ~ /^j/) {
                if (iops[i] ~ /^[0-9a-f]+ </) {
                    t = iops[i]; sub(/ .*/, "", t); t = hex(t)
                    for (r in regname)
                        if (!(regname[r] in kept) && lab[regname[r]] != "") arriving[t, regname[r]] = join(arriving[t, regname[r]], lab[regname[r]])
                }
                dead = iop[i] ~ /^jmp/
            } else if (iop[i] ~ /^(ret|ud2|hlt)/) {
                # What the function answers: the addresses that its register of answers holds.
                if (recording && iop[i] ~ /^ret/) answers(lab["rax"])
                dead = 1
            } else {
                step(iop[i], iops[i])
                # An address that the instruction took: its register holds it (" p<n> ").
                if (i in itakes) takes(iops[i], itakes[i])
                # A function of the object handed on is called, later, with what the function holds.
                if ((i in ihands) && recording)
                    for (r = 1; r <= 6; r++)
                        if (everHeld[file, fn] ~ /a/) { nev++; evfile[nev] = file; evfn[nev] = fn; evto[nev] = ihands[i]; evarg[nev] = r; evlab[nev] = everHeld[file, fn] }
            }
        }
    }
    ni = 0
}

BEGIN {
    split("rdi rsi rdx rcx r8 r9", argreg, " ")
    split("rax rbx rcx rdx rsi rdi rbp rsp r8 r9 r10 r11 r12 r13 r14 r15", regname, " ")
    for (r in regname) wide[regname[r]] = regname[r]
    split("eax ebx ecx edx esi edi ebp esp ax bx cx dx si di bp sp al bl cl dl sil dil bpl spl", narrow, " ")
    split("rax rbx rcx rdx rsi rdi rbp rsp rax rbx rcx rdx rsi rdi rbp rsp rax rbx rcx rdx rsi rdi rbp rsp", of, " ")
    for (r in narrow) wide[narrow[r]] = of[r]
    for (r = 8; r <= 15; r++) { wide["r" r "d"] = "r" r; wide["r" r "w"] = "r" r; wide["r" r "b"] = "r" r }
    # The registers that a call keeps (and the stack's).
    split("rbx rbp rsp r12 r13 r14 r15", k, " ")
    for (r in k) kept[k[r]] = 1
}

function flushCold(   c, i) {
    flush()
    coldNow = 1; cold = 1
    for (c = 1; c <= nc; c++) {
        fn = cfn[c]; ni = cn[c]
        for (i = 1; i <= ni; i++) {
            iop[i] = cop[c, i]; iops[i] = cops[c, i]; icallee[i] = ccallee[c, i]; iat[i] = cat[c, i]
            delete ihands[i]; if ((c, i) in chands) ihands[i] = chands[c, i]
            delete itakes[i]; if ((c, i) in ctakes) itakes[i] = ctakes[c, i]
        }
        flush()
    }
    coldNow = 0; cold = 0; nc = 0; fn = ""
    delete cop; delete cops; delete ccallee; delete cat; delete chands; delete ctakes
}

# A call (callee "" when it names none: through a pointer): its arguments' places go to the
# events (as many as the callee's declaration says that it takes, else all six); the registers that
# a call does not keep hold its answer, made from all it was given, and a slot of the stack whose
# address it was given may hold what it makes of them.
function call(callee,   r, given, k, na) {
    given = ""
    na = (file, callee) in arity ? arity[file, callee] : 6
    for (r = 1; r <= na && r <= 6; r++) {
        k = lab[argreg[r]]
        if (recording && k ~ /a/ && callee != "") { nev++; evfile[nev] = file; evfn[nev] = fn; evto[nev] = callee; evarg[nev] = r; evlab[nev] = k }
        given = join(given, k)
    }
    for (r = 1; r <= na && r <= 6; r++)
        if (argreg[r] in slot) lab[slot[argreg[r]]] = join(lab[slot[argreg[r]]], given)
    for (r in regname)
        if (!(regname[r] in kept)) { delete lab[regname[r]]; delete slot[regname[r]]; delete isThis[regname[r]] }
    lab["rax"] = given
}

# One instruction of the function (AT&T: the destination last).
function step(op, ops,   n, k, src, dst, held, d, b, at) {
    n = operands(ops, k)
    if (n == 0) return
    dst = k[n]; src = n > 1 ? k[1] : ""
    if (op ~ /^(xor|sub|sbb)/ && n == 2 && src == dst && src ~ /^%/) { clear(dst); return }
    if (op ~ /^(mov|cmov|lea)/ && n == 2) {
        if (op ~ /^lea/) {
            b = base(src)
            if (onStack(b)) { setPlace(dst, valueOf(src), stackSlot(src)); return }
            held = b == "" ? "" : join(lab[b], lab[index_(src)])
            setPlace(dst, held, "")
            return
        }
        held = valueOf(src)
        if (op ~ /^cmov/) held = join(held, valueOf(dst))
        # A member of the object that the function was called on: read, it is told by where it
        # stands (" f8 "); written, the object keeps there what the function puts.
        if (src ~ /\(/ && (base(src) in isThis) && index_(src) == "") held = join(held, " f" field(src) " ")
        if (dst ~ /\(/ && (base(dst) in isThis) && index_(dst) == "") keepsIn(held, field(dst))
        # Written through a pointer that the function was given: answered to its caller.
        else if (recording && dst ~ /\(/ && !isFrame(base(dst)) && lab[base(dst)] ~ /a/) answers(held)
        this = src ~ /^%/ ? (wide[substr(src, 2)] in isThis) : (onStack(base(src)) && (stackSlot(src) in isThis))
        setPlace(dst, held, src ~ /^%/ && (wide[substr(src, 2)] in slot) ? slot[wide[substr(src, 2)]] : "")
        if (dst ~ /^%/) { if (this) isThis[wide[substr(dst, 2)]] = 1; else if (!(wide[substr(dst, 2)] in kept)) delete isThis[wide[substr(dst, 2)]] }
        else if (onStack(base(dst)) && this) isThis[stackSlot(dst)] = 1
        return
    }
    if (op ~ /^xchg/ && n == 2) { held = valueOf(src); setPlace(src, valueOf(dst), ""); setPlace(dst, held, ""); return }
    if (op ~ /^pop/) { clear(dst); return }
    # A slot's address moved by a constant: the slot as far from it.
    if (op ~ /^(add|sub)/ && n == 2 && src ~ /^\$/ && dst ~ /^%/ && (wide[substr(dst, 2)] in slot)) {
        split(slot[wide[substr(dst, 2)]], at, " ")
        slot[wide[substr(dst, 2)]] = at[1] " " (at[2] + (op ~ /^sub/ ? -1 : 1) * immediate(src))
        return
    }
    if (op ~ /^(add|sub|and|or|xor|adc|sbb|imul|shl|shr|sar|rol|ror|inc|dec|neg|not|bswap)/) {
        if (dst ~ /^%/) setPlace(dst, join(valueOf(dst), n > 1 ? valueOf(src) : ""), "")
        return
    }
    if (op ~ /^(set|cvt|pmov|mul|div|idiv|rdtsc|cpuid)/ && dst ~ /^%/) clear(dst)
}

# The address of function t that an instruction (its operands ops) takes: its destination register
# holds it from then on.
function takes(ops, t,   n, k, r) {
    n = operands(ops, k)
    if (n < 2 || k[n] !~ /^%/) return
    r = wide[substr(k[n], 2)]
    if (r == "") return
    if (!(t in takenId)) { takenId[t] = ++ntaken; taken[ntaken] = t }
    lab[r] = join(lab[r], " p" takenId[t] " ")
}

# Records that the function answers the addresses among the places held (" p<n> ").
function answers(held,   n, k, i) {
    n = split(held, k, " ")
    for (i = 1; i <= n; i++)
        if (k[i] ~ /^p/) answered[file, fn] = answered[file, fn] taken[substr(k[i], 2) + 0] "\n"
}

# A register that the instruction sets anew, from nothing that an argument gave.
function clear(o,   r) {
    r = wide[substr(o, 2)]
    if (r != "" && !(r in kept)) { delete lab[r]; delete slot[r]; delete isThis[r] }
}

# Where a member stands in its object: the displacement of the operand ("0x8(%rdi)" gives 8).
function field(o,   d) {
    d = o; sub(/\(.*/, "", d)
    return d == "" ? 0 : (d ~ /^-/ ? -hex(substr(d, 2)) : hex(d))
}

# The value of an immediate operand ("$0x60"); objdump writes a negative one in 64 bits
# ("$0xffffffffffffff80"), which awk's numbers cannot hold: its two's complement, negated.
function immediate(o,   v, i, c) {
    v = tolower(o); sub(/^\$/, "", v); sub(/^0x/, "", v)
    if (length(v) < 16 || index("89abcdef", substr(v, 1, 1)) == 0) return hex(v)
    c = ""
    for (i = 1; i <= length(v); i++) c = c substr("fedcba9876543210", index("0123456789abcdef", substr(v, i, 1)), 1)
    return -(hex(c) + 1)
}

# Records that the function keeps, in the member at offset at of its object, what the arguments of
# held make.
function keepsIn(held, at,   n, k, i) {
    n = split(held, k, " ")
    for (i = 1; i <= n; i++) if (k[i] ~ /^a/) keptAt[file, fn, substr(k[i], 2) + 0] = keptAt[file, fn, substr(k[i], 2) + 0] " " at " "
}

# What an operand holds: a register's or a stack slot's arguments, or, read through a register,
# what that register holds (a string's characters, an object's members).
function valueOf(o,   b) {
    if (o ~ /^\$/) return ""
    if (o ~ /^%/) return (wide[substr(o, 2)] in lab) ? lab[wide[substr(o, 2)]] : ""
    b = base(o)
    if (isFrame(b)) return lab[stackSlot(o)]
    # Through a register that holds a slot's address, and may have held another address since.
    if (onStack(b)) return join(lab[stackSlot(o)], join(lab[b], lab[index_(o)]))
    if (b == "" || b == "rip") return ""
    return join(lab[b], lab[index_(o)])
}

function setPlace(o, held, addr,   r) {
    if (o ~ /^%/) {
        r = wide[substr(o, 2)]
        if (r == "") return
        lab[r] = (r in kept) ? join(lab[r], held) : held
        if (addr != "") slot[r] = addr; else if (!(r in kept)) delete slot[r]
        everHeld[file, fn] = join(everHeld[file, fn], held)
    } else if (onStack(base(o))) {
        lab[stackSlot(o)] = join(lab[stackSlot(o)], held)
    }
}

# Whether a register addresses the stack: the stack's pointer, a register that the function made
# its frame's pointer (isFrame), or one that holds the address of a slot of the stack (slot).
function onStack(b) { return isFrame(b) || (b in slot) }
function isFrame(b) { return b == "rsp" || (b in frame) }

# The base register of a memory operand ("0x8(%rax,%rbx,4)" gives "rax"), and its index register.
function base(o,   b) {
    if (o !~ /\(/) return ""
    b = o; sub(/^[^(]*\(/, "", b); sub(/[,)].*/, "", b); sub(/^%/, "", b)
    return wide[b] != "" ? wide[b] : b
}
function index_(o,   x) {
    if (o !~ /\(%[a-z0-9]*,%/) return ""
    x = o; sub(/^[^,]*,%/, "", x); sub(/[,)].*/, "", x)
    return wide[x]
}
# The slot of the stack that a memory operand on it names (onStack): its frame's register and its
# offset from it ("rbp -24"), through a register that holds a slot's address the slot as far from
# that one.
function stackSlot(o,   b, at) {
    b = base(o)
    if (isFrame(b) || !(b in slot)) return b " " field(o)
    split(slot[b], at, " ")
    return at[1] " " (at[2] + field(o))
}

# The union of two sets of arguments, each between blanks.
function join(a, b,   n, k, i) {
    if (b == "" || a == b) return a
    if (a == "") return b
    n = split(b, k, " ")
    for (i = 1; i <= n; i++) if (index(a, " " k[i] " ") == 0) a = a " " k[i] " "
    return a
}

# ---- the judgement --------------------------------------------------------------------------------
END {
    judgeDies()
    flushCold()
    for (key in notRead) {
        split(key, where, SUBSEP)
        print "U\t" objectName(where[1], where[2]) "\t" unreadSaid(notRead[key])
    }
    # Which argument of which function reaches a file: through a primitive, a function of its file,
    # or a function that another file gives; then which functions each file gives, until neither
    # grows.
    grew = 1
    for (pass = 0; grew && pass < 64; pass++) {
        grew = 0
        for (i = 1; i <= nev; i++) {
            f = evfile[i]; t = evto[i]; r = evarg[i]
            if (t ~ pattern && t !~ harmless) by = 1
            else if ((f, t) in isfn) by = (f, t, r) in reaches
            else by = (t in giver) && giver[t] != f && ((giver[t], t) in derived) && ((giver[t], t, r) in reaches)
            if (!by) continue
            n = split(evlab[i], held, " ")
            for (j = 1; j <= n; j++) {
                # A member of its object: its class reaches a file by what that member holds.
                if (held[j] ~ /^f/) {
                    if (!((f, classOf(evfn[i]), substr(held[j], 2) + 0) in memberReaches)) { memberReaches[f, classOf(evfn[i]), substr(held[j], 2) + 0] = 1; grew = 1 }
                } else if (held[j] ~ /^a/ && !((f, evfn[i], substr(held[j], 2) + 0) in reaches)) { reaches[f, evfn[i], substr(held[j], 2) + 0] = 1; grew = 1 }
            }
        }
        for (f in functions) {
            n = split(functions[f], list, "\n")
            for (j = 1; j <= n; j++) {
                g = list[j]
                if (g == "" || ((f, g) in derived) || ((f, bare(g)) in exempt)) continue
                if (byName(f, g) || handsOut(f, g)) { derived[f, g] = 1; grew = 1 }
                else if (keepsName(f, g)) derived[f, g] = grew = 1
            }
        }
    }
    for (f in functions) {
        n = split(functions[f], list, "\n")
        for (j = 1; j <= n; j++) {
            g = list[j]
            if ((f, g) in derived) print "G\t" f "\t" bare(g)
            # A function whose parameters the debugging information does not tell, though its name
            # says that it takes some.
            else if (g != "" && g !~ /^(non-)?virtual thunk to / && !((f, g) in seen) && arguments(g) != "()" && arguments(g) != "(void)")
                print "U\t" objectOf[f] "\t" unreadSaid("no DIE for " g)
        }
    }
}

# Whether function g of file f answers the address of a primitive, or of a function that a file
# listed gives (its own among them).
function handsOut(f, g,   n, k, i, t) {
    n = split(answered[f, g], k, "\n")
    for (i = 1; i <= n; i++) {
        t = k[i]
        if (t == "") continue
        if (t ~ pattern && t !~ harmless) return 1
        if ((t in giver) && ((giver[t], t) in derived)) return 1
    }
    return 0
}

# Whether function g of file f reaches a file by a name that it takes.
function byName(f, g,   n, k, i) {
    n = split(names[f, g], k, " ")
    for (i = 1; i <= n; i++) if ((f, g, substr(k[i], 2) + 0) in reaches) return 1
    return 0
}

# Whether member function g of file f keeps a name that it takes in a member of its object by which
# a function of its class reaches a file (and so reaches it by that name, when the object is used).
function keepsName(f, g,   n, k, i, cls, m2, at, j, found) {
    if (!((f, g) in thisreg)) return 0
    cls = classOf(g)
    found = 0
    n = split(names[f, g], k, " ")
    for (i = 1; i <= n; i++) {
        m2 = split(keptAt[f, g, substr(k[i], 2) + 0], at, " ")
        for (j = 1; j <= m2; j++)
            if ((f, cls, at[j]) in memberReaches) { reaches[f, g, substr(k[i], 2) + 0] = 1; found = 1 }
    }
    return found
}

# The class of a member function, by its name.
function classOf(g,   cls) {
    cls = bare(g)
    return sub(/::[^:]*$/, "", cls) ? cls : ""
}
