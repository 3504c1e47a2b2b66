# The reading of the build behind CheckHooks.cmake (mawk or any POSIX awk, after BuildReading.awk):
# which writable object of
# a part holds a way up, and who fills it. The inputs come in this order, each after an assignment
# of kind (and of part and obj for the files of one archive or object):
#   kind=above  lines "<higher part> <lower part>": the higher part builds on the lower one
#   kind=sym    objdump -t of obj               the symbols of each object, mangled
#   kind=dsym   objdump -t -C of obj            the same lines, demangled
#   kind=info   readelf --debug-dump=info,addr  (lines that matter only, each object after a line
#                                               "File: <archive>(<member>)") the types of the
#                                               variables, the parameters and answers of the
#                                               functions, and DWARF 5's table of addresses
#   kind=code   objdump -dr of obj              the references of each function's code
# The variables source (the tree) and build (the build folder) show where a thing is defined.
#
# A writable object (in .data or .bss, or a thread's own in .tdata or .tbss; not the read-only data
# that relocations fill) can hold a way up when its type holds a pointer to a function, a
# std::function or a structure of them ("fn"), or a pointer to an object of a polymorphic class,
# whose virtual functions a higher part's class can give ("obj"); a container of either too (a
# vector, a map: what the class template's arguments name). A part above the object's part fills
# it in one of three ways:
#   - its code stores into the object, or takes its address (an exported object: a global, a static
#     member) that is itself such a pointer, or holds one to a function: named by the object;
#   - its code calls a function of the object's part that takes a pointer to a function, a function
#     object or a structure of them and stores into an object that holds one, or that takes a
#     pointer to an object of a polymorphic class and stores into an object that holds a pointer of
#     that class, or that answers the address of an object that holds either (a slot that the caller
#     fills): named by the function;
#   - its code calls, on an exported object of the lower part, a member function that takes a
#     pointer to a function, or a pointer to an object of a polymorphic class of the kind it answers
#     (it answers the one it replaces): named object.function (gError.SetTextTable).
# Output, one a line: "HOOK\t<name>\t<part>\t<file>:<line>" (where the object or the function is
# defined: its unit where its debugging information does not tell), "FAULT\t<text>" (a variable
# outside its setter) and "UNREAD\t<text>" (an object whose debugging information gives too little
# for the judgement).

# A path as the check shows it: from the tree's top when it lies in the tree.
function shown(p) {
    p = normalized(p)
    if (index(p, source "/") == 1) p = substr(p, length(source) + 2)
    return p
}

# ---- the parts ----------------------------------------------------------------------------------
kind == "above" { above[$1, $2] = 1; next }

# ---- the symbols --------------------------------------------------------------------------------
# Each writable object and each function, by its name (a file's own, by the object file and name);
# the demangled names come by the line of the same symbol.
kind == "sym" && FNR == 1 { delete keyat }
(kind == "sym" || kind == "dsym") && /:[ \t]+file format / { m = $0; sub(/:[ \t]+file format.*/, "", m); next }
kind == "sym" && /^[0-9a-f]+ .......  *[^\t]*\t[0-9a-f]+ / {
    value = hex(substr($0, 1, 16)); flags = substr($0, 18, 7); rest = substr($0, 26)
    section = rest; sub(/\t.*/, "", section); name = rest; sub(/^[^\t]*\t[0-9a-f]+ /, "", name)
    sub(/^\.hidden /, "", name)
    local = substr(flags, 1, 1) == "l"
    type = substr(flags, 7, 1)
    key = local ? obj SUBSEP m SUBSEP name : name
    # An object (a thread's own has no type: STT_TLS, which objdump leaves blank).
    if ((type == "O" && section ~ /^\.(bss|data)/ && section !~ /^\.data\.rel\.ro/) || (type ~ /^[O ]$/ && section ~ /^\.t(bss|data)/)) {
        if (!local && (key in wpart)) next   # one definition is enough (a weak one, a common one)
        wpart[key] = part; wobj[key] = obj SUBSEP m; wlocal[key] = local
        nv = ++vars[obj, m]; varkey[obj, m, nv] = key; varofs[key] = value; varsec[key] = section
        size = rest; sub(/^[^\t]*\t/, "", size); sub(/ .*/, "", size); varsize[key] = hex(size)
    } else if (type == "F") {
        if (!local && (key in fpart) && !fweak[key]) next
        fpart[key] = part; flocal[key] = local; fobj[key] = obj SUBSEP m; fweak[key] = substr(flags, 2, 1) == "w"
        # Names of one function (a constructor's complete and base objects' names), which one DIE
        # describes.
        fat[key] = obj SUBSEP m SUBSEP section SUBSEP value; named_at[fat[key]] = named_at[fat[key]] "\n" key
    } else {
        next
    }
    keyat[FNR] = key
    if (local) localkey[obj, m, name] = key
    next
}
kind == "dsym" && (FNR in keyat) {
    rest = substr($0, 26); name = rest; sub(/^[^\t]*\t[0-9a-f]+ /, "", name); sub(/^\.hidden /, "", name)
    shownname[keyat[FNR]] = name
    next
}
kind == "dsym" { next }
kind == "sym" { next }

# ---- the debugging information ------------------------------------------------------------------
# Each object's DIEs are kept until the object ends, then judged and let go.
kind == "info" && /^File: / {
    judgeDies(); m = $0; sub(/^File: .*[(]/, "", m); sub(/[)]$/, "", m); next
}
kind == "info" && /^ <[0-9]+><[0-9a-f]+>: Abbrev Number: [0-9]+ \(DW_TAG_/ && infoobj != obj { judgeDies(); infoobj = obj }
kind == "info" { readInfo($0); next }

# Whether the type holds a pointer to a function or a std::function, anywhere in it: in its members,
# its bases and its arrays; as a container of them, whose elements the class template's arguments
# name (a vector, a map, a list: the elements lie in the heap, where its members only point); or
# as a pointer to an array of them that a file keeps by hand.
function holdsFn(t,   p, k, n, i, kid, r) {
    t = plain(t)
    if (t == "") return 0
    if (t in fnmemo) return fnmemo[t]
    fnmemo[t] = 0
    r = 0
    if (tag[t] == "pointer_type") {
        p = plain((t in dtype) ? dtype[t] : "")
        r = p != "" && (tag[p] == "subroutine_type" || (tag[p] == "pointer_type" && holdsFn(p)) || isFunctionObject(p))
    } else if (tag[t] == "array_type") {
        r = holdsFn((t in dtype) ? dtype[t] : "")
    } else if (tag[t] ~ /^(structure_type|class_type|union_type)$/) {
        if (isFunctionObject(t)) r = 1
        n = split(kids[t], k, " ")
        for (i = 1; i <= n && !r; i++) {
            kid = k[i]
            # (Not the pointer to its table of virtual functions that the compiler adds: _vptr.)
            if ((tag[kid] == "member" && !(kid in ddecl) && !(kid in dext) && !(kid in dart)) || tag[kid] == "inheritance" || tag[kid] == "template_type_param")
                r = holdsFn((kid in dtype) ? dtype[kid] : "")
        }
    }
    fnmemo[t] = r
    return r
}

# Whether the class is the C++ library's function object (std::function).
function isFunctionObject(t) {
    return tag[t] ~ /^(structure_type|class_type)$/ && dname[t] ~ /^function</
}

# The class that a pointer type points to, by its name ("" when it points to no class).
function pointee(t,   p) {
    t = unqualified(t)
    if (t == "" || tag[t] != "pointer_type") return ""
    p = plain((t in dtype) ? dtype[t] : "")
    return p != "" && tag[p] ~ /^(structure_type|class_type|union_type)$/ ? dname[p] : ""
}

# The classes that a value of the type points to, anywhere in it (through its members, arrays,
# pointers to pointers, and containers: the class template's arguments), each between blanks.
function pointsTo(t,   p, k, n, i, kid, r) {
    t = plain(t)
    if (t == "") return ""
    if (t in tomemo) return tomemo[t]
    tomemo[t] = ""
    r = ""
    if (tag[t] == "pointer_type") {
        p = plain((t in dtype) ? dtype[t] : "")
        if (p != "" && tag[p] ~ /^(structure_type|class_type|union_type)$/) r = " " dname[p] " "
        else if (p != "" && tag[p] == "pointer_type") r = pointsTo(p)
    } else if (tag[t] == "array_type") {
        r = pointsTo((t in dtype) ? dtype[t] : "")
    } else if (tag[t] ~ /^(structure_type|class_type|union_type)$/) {
        n = split(kids[t], k, " ")
        for (i = 1; i <= n; i++) {
            kid = k[i]
            if ((tag[kid] == "member" && !(kid in ddecl) && !(kid in dext)) || tag[kid] == "inheritance" || tag[kid] == "template_type_param")
                r = r pointsTo((kid in dtype) ? dtype[kid] : "")
        }
    }
    tomemo[t] = r
    return r
}

function judgeDies(   i, n, die, key, name, p, ty) {
    if (infoobj == "") return
    # The object's source, as the tree names it.
    if (cu != "") {
        name = dname[cu]
        if (substr(name, 1, 1) != "/") name = build "/" name
        else if (compdir != "" && index(name, compdir "/") == 1) name = build substr(name, length(compdir) + 1)
        unit[infoobj, m] = shown(name)
    }
    resolveAddresses()
    for (die in tag) {
        if (tag[die] ~ /^(structure_type|class_type)$/ && (die in dcont) && dname[die] != "") {
            polymorphic[dname[die]] = 1
        } else if (tag[die] == "variable" && (die in daddr)) {
            name = attrOf(dname, die)
            n = vars[infoobj, m]
            for (i = 1; i <= n; i++) {
                key = varkey[infoobj, m, i]
                if (varofs[key] == daddr[die] && last(shownname[key]) == name) {
                    ty = attrOf(dtype, die)
                    vseen[key] = 1
                    declAt[key] = declPlace(die)
                    if (ty == "") unread(infoobj, m, "no type for " name)
                    vfn[key] = holdsFn(ty)
                    vto[key] = pointsTo(ty)
                    # It is such a pointer itself (or an array of them).
                    for (p = unqualified(ty); p != "" && tag[p] == "array_type"; p = unqualified((p in dtype) ? dtype[p] : ""))
                        ;
                    vself[key] = pointee(p)
                }
            }
        } else if (tag[die] == "subprogram" && (die in dlow)) {
            key = subprogramKey(die)
            if (key in fpart) describe(key, die)
        }
    }
    # A function of the object that no DIE of its code describes (the compiler folded its code
    # into a twin's): by the DIE that declares it.
    for (die in tag)
        if (tag[die] == "subprogram" && (die in ddecl) && !(die in dlow)) {
            key = subprogramKey(die)
            if ((key in fpart) && !(key in fseen) && fobj[key] == infoobj SUBSEP m) describe(key, die)
        }
    forgetDies()
    delete fnmemo; delete tomemo
    infoobj = ""
}

# The key of the function that a subprogram's DIE describes.
function subprogramKey(die,   fn) {
    fn = attrOf(dlink, die)
    if (fn == "") fn = attrOf(dname, die)
    return ((infoobj, m, fn) in localkey) ? localkey[infoobj, m, fn] : fn
}

# What the judgement needs of a function, from the DIE that describes it: whether it is a member
# function, whether a parameter holds a pointer to a function, the classes that its parameters point
# to, the class that its answer points to, and whether it answers a reference to what can hold a
# way (a slot: the object it hands out).
function describe(key, die,   params, ret, n, pk, j, p, ty, cls) {
    params = paramsOf(die)
    if (declAt[key] == "") declAt[key] = declPlace(die)
    ret = attrOf(dtype, die)
    fret[key] = pointee(ret)
    if (typedParams(params) || !(key in fseen)) fseen[key] = typedParams(params)
    n = split(params, pk, " ")
    for (j = 1; j <= n; j++) {
        p = pk[j]
        if (tag[p] != "formal_parameter") continue
        if ((p in dart) || ((p in dorig) && (dorig[p] in dart))) { fthis[key] = 1; continue }
        ty = (p in dtype) ? dtype[p] : ((p in dorig) && (dorig[p] in dtype)) ? dtype[dorig[p]] : ""
        if (holdsFn(ty)) ffn[key] = 1
        cls = pointee(ty)
        if (cls != "") fto[key] = fto[key] " " cls " "
    }
    p = unqualified(ret)
    if (p != "" && tag[p] ~ /^(reference_type|rvalue_reference_type)$/) {
        ty = (p in dtype) ? dtype[p] : ""
        if (holdsFn(ty) || pointsTo(ty) != "") fslot[key] = 1
    }
}


# ---- the code -----------------------------------------------------------------------------------
# Each reference of a function's code to a symbol: a call, a store, an address taken (a load is no
# filling). An address that a sanitizer takes to check an access (it shifts it next) is a load; an
# address put in the first argument for a call of a member function is the object it is called on.
kind == "code" && infoobj != "" { judgeDies() }
kind == "code" && /:[ \t]+file format / { reset(); m = $0; sub(/:[ \t]+file format.*/, "", m); func = ""; next }
kind == "code" && FNR == 1 { reset() }
kind == "code" && /^[0-9a-f]+ <.*>:$/ {
    reset()
    f = $0; sub(/^[0-9a-f]+ </, "", f); sub(/>:$/, "", f)
    func = ((obj, m, f) in localkey) ? localkey[obj, m, f] : f
    next
}
kind == "code" && /^ +[0-9a-f]+:\t/ {
    at = $0; sub(/^ +/, "", at); sub(/:.*/, "", at); at = hex(at)
    if (unplaced != "") place(at)
    insn = $0; sub(/^ +[0-9a-f]+:\t/, "", insn); sub(/ *#.*$/, "", insn)
    # A call that the assembler resolved in its own section: a function of the same object.
    if (insn ~ /^(call|jmp) +[0-9a-f]+ <.*>$/ && insn !~ /\+0x[0-9a-f]+>$/) {
        t = insn; sub(/^[a-z]+ +[0-9a-f]+ </, "", t); sub(/>$/, "", t)
        if (((obj, m, t) in localkey) && localkey[obj, m, t] != func) ref(func, localkey[obj, m, t], "call")
    }
    # The address that a lea just made, followed through copies into other registers: a sanitizer
    # that shifts it by 3 looks up its shadow (no address taken); a call, or four instructions, end
    # the following.
    if (checked != "") {
        dest = insn; sub(/.*,/, "", dest)
        src = insn; sub(/^[a-z]+ +/, "", src); sub(/,.*/, "", src)
        if (insn ~ /^shr +\$0x3,%/ && index(checkedRegs, " " dest " ") > 0) { rhow[checked] = "load"; checked = "" }
        else if (insn ~ /^mov +%[a-z0-9]+,%[a-z0-9]+$/ && index(checkedRegs, " " src " ") > 0) checkedRegs = checkedRegs " " dest " "
        else if (insn ~ /^(call|jmp|ret)/ || ++checkedAge > 4) checked = ""
    }
    if (gotRef != "") followGot(insn)
    # An address that a lea made in another register reaches the first argument by a copy (as an
    # unoptimised build makes it); anything else written there ends the following.
    moved = ""
    if (insn ~ /^mov +%[a-z0-9]+,%rdi$/) { moved = insn; sub(/^mov +/, "", moved); sub(/,.*/, "", moved) }
    thisAtCall = ""
    if (insn ~ /^(call|jmp)/) { thisAtCall = thisRef; thisRef = ""; thisLea = "" }
    else if (thisLea != "" && moved == thisLeaReg) { thisRef = thisLea; thisLea = "" }
    else if (insn ~ /,%(rdi|edi)$/ && insn !~ /^lea/) thisRef = ""
    if (thisLea != "" && insn ~ (",%" substr(thisLeaReg, 2) "$")) thisLea = ""
    next
}
kind == "code" && /^\t+[0-9a-f]+: R_X86_64_/ {
    field = $0; sub(/^\t+/, "", field); sub(/:.*/, "", field); field = hex(field)
    r = $0; sub(/^\t+[0-9a-f]+: /, "", r); rtype = r; sub(/[ \t].*/, "", rtype)
    target = r; sub(/^R_[A-Z0-9_]+[ \t]+/, "", target); addend = 0
    if (match(target, /[-+]0x[0-9a-f]+$/)) {
        addend = hex(substr(target, RSTART + 1)); if (substr(target, RSTART, 1) == "-") addend = -addend
        target = substr(target, 1, RSTART - 1)
    }
    tkey = ((obj, m, target) in localkey) ? localkey[obj, m, target] : target
    # A file's own object, named by its section and where in it: once the instruction's end is known.
    if (substr(target, 1, 1) == ".") { unplaced = target; unplacedAddend = addend; unplacedField = field; unplacedPc = rtype ~ /PC32|PLT32/; placing = "" }
    if (insn ~ /^(call|jmp)/) {
        ref(func, tkey, "call")
        if (thisAtCall != "") rcallee[thisAtCall] = tkey
        thisAtCall = ""
        next
    }
    if (insn ~ /^lea/) {
        ref(func, tkey, "addr")
        checked = nr; checkedAge = 0; checkedRegs = insn; sub(/.*,/, "", checkedRegs); checkedRegs = " " checkedRegs " "
        thisRef = insn ~ /,%rdi$/ ? nr : ""
        thisLea = thisRef == "" ? nr : ""; thisLeaReg = insn; sub(/.*,/, "", thisLeaReg)
        next
    }
    # An object's address loaded from the global offset table (clang's way to reach an object
    # that another object may define): what the code then does through it tells the reference.
    # A thread-local object's offset loaded from the global offset table (the initial-exec way to
    # reach one that another object may define), which the code adds to the thread's pointer (a
    # write through %fs:(%rax) is a store): followed in the same way.
    if (rtype ~ /GOTPC|GOTTPOFF/ && insn ~ /^mov +0x0\(%rip\),%r[a-z0-9]+$/) {
        endGot()
        ref(func, tkey, "got")
        gotRef = nr; gotRegs = insn; sub(/.*,/, "", gotRegs); gotRegs = " " gotRegs " "; gotAge = 0; gotRead = 0
        if (insn ~ /,%rdi$/) thisRef = nr
        else { thisLea = nr; thisLeaReg = insn; sub(/.*,/, "", thisLeaReg) }
        next
    }
    # Any other use of its address there (a thread-local object's offset added to the thread's
    # pointer, as a wrapper of its access does): its address taken.
    if (rtype ~ /GOTPC|GOTTPOFF/) { ref(func, tkey, "addr"); next }
    ops = insn; sub(/^[a-z0-9]+ +/, "", ops)
    # A write to the object: at its place from the code (%rip), or a thread-local object's at its
    # offset from the thread's pointer (%fs, the local-exec way that R_X86_64_TPOFF32 gives).
    if (insn ~ /^(mov|stos|xchg|add|sub|and|or|xor|inc|dec|neg|not)/ && ops ~ /(\(%rip\)|%fs:(0x)?[0-9a-f]+)$/) ref(func, tkey, "store")
    next
}
kind == "code" { next }

function reset() { if (unplaced != "") place(unplacedField + 4); endGot(); checked = ""; thisRef = ""; thisAtCall = ""; thisLea = "" }

# The address that a load from the global offset table put in a register (gotRef, gotRegs), followed
# through the instructions after it: a write through it is a store; a read through it a load (as a
# plain mov from the object is); a copy into another register is followed too; the address handed
# on in any other way (an argument of a call, a lea past it, a push, a write of the address itself)
# is taken. A return, twelve instructions, or a reference never used end the following as an address
# taken, but for one only read through.
function followGot(insn,   op, ops, n, k, i, dest, r, uses, whole) {
    op = insn; sub(/ .*/, "", op)
    ops = insn; if (!sub(/^[a-z0-9.]+ +/, "", ops)) ops = ""
    n = operands(ops, k)
    dest = n > 0 ? k[n] : ""
    if (op ~ /^(call|jmp)/) {
        # The caller-saved registers do not outlive a call; an address in an argument's is handed on.
        if (gotRegs ~ / %(rdi|rsi|rdx|rcx|r8|r9) /) { rhow[gotRef] = "addr"; gotRef = ""; return }
        gsub(/ %(rax|rcx|rdx|rsi|rdi|r8|r9|r10|r11) /, " ", gotRegs)
        if (gotRegs ~ /^ *$/) endGot()
        return
    }
    if (op ~ /^ret/ || ++gotAge > 12) { endGot(); return }
    for (i = 1; i <= n; i++) {
        uses = 0; whole = 0
        for (r in gotSplit) delete gotSplit[r]
        split(gotRegs, gotSplit, " ")
        for (r in gotSplit)
            if (gotSplit[r] != "") {
                if (index(k[i], "(" gotSplit[r] ",") > 0 || index(k[i], "(" gotSplit[r] ")") > 0) uses = 1
                if (k[i] == gotSplit[r]) whole = 1
            }
        if (uses && op ~ /^lea/) { rhow[gotRef] = "addr"; gotRef = ""; return }
        if (uses && i == n && n > 1 && op !~ /^(cmp|test|bt|nop|prefetch)/) { rhow[gotRef] = "store"; gotRef = ""; return }
        if (uses && i == n && n == 1 && op ~ /^(inc|dec|neg|not|set|pop)/) { rhow[gotRef] = "store"; gotRef = ""; return }
        if (uses) gotRead = 1
        if (whole && i < n) {
            if (op ~ /^mov/ && dest ~ /^%r[a-z0-9]+$/) { gotRegs = gotRegs " " dest " "; return }
            if (op !~ /^(cmp|test)/) { rhow[gotRef] = "addr"; gotRef = ""; return }
        }
        if (whole && n == 1 && op ~ /^push/) { rhow[gotRef] = "addr"; gotRef = ""; return }
    }
    # A register that the instruction writes no longer holds the address.
    if (n > 1 && dest ~ /^%/ && op !~ /^(cmp|test|bt)/) sub(" " dest " ", " ", gotRegs)
    if (gotRegs ~ /^ *$/) endGot()
}
function endGot() {
    if (gotRef == "") return
    rhow[gotRef] = gotRead ? "load" : "addr"
    gotRef = ""
}

# The reference just recorded (nr) names a section and an addend: the object of the file that holds
# the place it leads to, the instruction ending at end.
function place(end,   where, n, i, key) {
    where = unplacedAddend + (unplacedPc ? end - unplacedField : 0)
    n = vars[obj, m]
    for (i = 1; i <= n; i++) {
        key = varkey[obj, m, i]
        if (placing != "" && varsec[key] == unplaced && varofs[key] <= where && (where < varofs[key] + varsize[key] || where == varofs[key]))
            rto[placing] = key
    }
    unplaced = ""
}

function ref(from, to, how) {
    nr++; rfrom[nr] = from; rto[nr] = to; rhow[nr] = how; robj[nr] = obj SUBSEP m; rpart[nr] = part
    if (unplaced != "" && to == unplaced) placing = nr
}

# ---- the judgement ------------------------------------------------------------------------------
# Whether one of the classes (each between blanks) is polymorphic.
function anyPolymorphic(list,   n, k, i) {
    n = split(list, k, " ")
    for (i = 1; i <= n; i++) if (k[i] in polymorphic) return 1
    return 0
}

# Whether the function fills the object when it stores into it: a hook of the function's kind.
function fills(f, v,   n, k, i) {
    if (ffn[f] && vfn[v]) return 1
    if (fslot[f] && (vfn[v] || anyPolymorphic(vto[v]))) return 1
    n = split(fto[f], k, " ")
    for (i = 1; i <= n; i++)
        if ((k[i] in polymorphic) && index(vto[v], " " k[i] " ") > 0) return 1
    return 0
}

END {
    reset()
    judgeDies()
    # A function that no DIE names is described by the DIE of another name of it.
    for (f in fpart)
        if (!(f in fseen)) {
            n = split(named_at[fat[f]], s, "\n")
            for (j = 1; j <= n; j++)
                if (s[j] in fseen) { alias(f, s[j]); break }
        }
    # What each function stores into (or hands out) of the writable objects of its own part; a
    # function of its own object that it calls stores for it, and so does a function of its part that
    # hands out an object's address (an accessor of the part's state). A member function that it
    # calls on the object, but for one that keeps the object as it is (const), may change it: an
    # unoptimised build calls std::function's operator=, a vector's push_back or an atomic's store
    # where an optimised one stores in place.
    for (i = 1; i <= nr; i++)
        if ((rhow[i] == "store" || (rhow[i] == "addr" && (rcallee[i] == "" || shownname[rcallee[i]] !~ / const$/))) \
            && (rto[i] in wpart) && (rfrom[i] in fpart) && wpart[rto[i]] == fpart[rfrom[i]])
            store(rfrom[i], rto[i])
    for (pass = 0; pass < 8; pass++) {
        grew = 0
        for (i = 1; i <= nr; i++)
            if (rhow[i] == "call" && (fobj[rto[i]] == robj[i] || (fslot[rto[i]] && fpart[rto[i]] == rpart[i])) \
                && stores[rto[i]] != "" && rfrom[i] != rto[i]) {
                n = split(stores[rto[i]], s, " ")
                for (j = 1; j <= n; j++) grew += store(rfrom[i], s[j])
            }
        if (!grew) break
    }
    for (i = 1; i <= nr; i++) {
        to = rto[i]; q = rpart[i]
        if ((rhow[i] == "store" || rhow[i] == "addr") && (to in wpart) && !wlocal[to] && ((q, wpart[to]) in above)) {
            # Called on as an object of the lower part: a member function that takes a way is one.
            f = rcallee[i]
            if (f != "" && fpart[f] == wpart[to] && !fweak[f] && fthis[f]) {
                if (ffn[f] || (fret[f] != "" && (fret[f] in polymorphic) && index(fto[f], " " fret[f] " ") > 0))
                    hook(bare(shownname[to]) "." last(shownname[f]), wpart[to], placeOf(to))
                continue
            }
            typeKnown(to)
            if (vfn[to] || (vself[to] in polymorphic)) {
                hook(bare(shownname[to]), wpart[to], placeOf(to))
                direct[to] = 1
            }
        } else if (rhow[i] == "call" && (to in fpart) && ((q, fpart[to]) in above) && !fweak[to] && !fthis[to]) {
            paramsKnown(to)
            n = split(stores[to], s, " ")
            for (j = 1; j <= n; j++) typeKnown(s[j])
            filled = ""
            for (j = 1; j <= n; j++)
                if (fills(to, s[j])) filled = filled " " s[j]
            if (filled == "") continue
            name = bare(shownname[to])
            hook(name, fpart[to], placeOf(to))
            n = split(filled, s, " ")
            for (j = 1; j <= n; j++)
                if (!wlocal[s[j]] && !(s[j] in behind)) {
                    behind[s[j]] = 1
                    print "FAULT\t" bare(shownname[s[j]]) " (" placeOf(s[j]) "): the variable behind " name \
                          ", exported: keep it in its file (static), reached through " name
                }
        }
    }
    for (v in wpart)
        if (!wlocal[v] && vfn[v] && !(v in direct) && !(v in behind))
            print "FAULT\t" bare(shownname[v]) " (" placeOf(v) "): holds a pointer to a function and is seen " \
                  "outside its file: make it static, reached through its setter"
    # Each object whose debugging information gives too little.
    for (key in notRead) {
        split(key, where, SUBSEP)
        print "UNREAD\t" objectName(where[1], where[2]) ": " unreadSaid(notRead[key])
    }
}

# What the judgement needs of the debugging information, which it must have read: the type of an
# object that a part above fills or that a function it calls stores into (but for what the compiler
# made: a guard variable, a sanitizer's own data), and the parameters of a function that a part
# above calls (when its mangled name says that it takes some).
function typeKnown(v,   where) {
    if ((v in vseen) || mangled(v) ~ /^(_ZG[VR]|_ZT[A-Z]|__|\.)/) return
    split(wobj[v], where, SUBSEP)
    unread(where[1], where[2], "no type for " bare(shownname[v]))
}
function paramsKnown(f,   where, takes) {
    takes = arguments(shownname[f])
    split(fobj[f], where, SUBSEP)
    if (!(f in fseen)) unread(where[1], where[2], "no DIE for " bare(shownname[f]))
    else if (!fseen[f] && f ~ /^_Z/ && takes != "()" && takes != "(void)")
        unread(where[1], where[2], "no parameters for " shownname[f])
}

# A symbol's own name, of a key that may be a file's own (object, member, name).
function mangled(key,   n, k) {
    n = split(key, k, SUBSEP)
    return k[n]
}

function alias(f, g) {
    fseen[f] = fseen[g]; fthis[f] = fthis[g]; ffn[f] = ffn[g]; fto[f] = fto[g]; fret[f] = fret[g]; fslot[f] = fslot[g]
}

# Records that function f stores into object v; answers whether that is news.
function store(f, v) {
    if ((f, v) in stored) return 0
    stored[f, v] = 1
    stores[f] = stores[f] " " v
    return 1
}

function hook(name, p, where) {
    if ((name, p) in named) return
    named[name, p] = 1
    print "HOOK\t" name "\t" p "\t" where
}

# Where an object or a function (by its key) is defined, as the check shows it: its file and line,
# or its unit where its debugging information does not tell.
function placeOf(key,   o) {
    if (declAt[key] != "") return shown(declAt[key])
    o = (key in wobj) ? wobj[key] : fobj[key]
    return unit[o]
}
