# Included by the checks that read the debugging information of what the build made of src/
# (CheckHooks.cmake, CheckPrimitives.cmake).

# brenik_fail_with_faults(<joiner> <list> <words> [<list> <words>]...): names each fault that the
# variables <list> hold once, each on a line of its own and sorted, and, when there is any, ends the
# check with a last line that counts them and says what of them this run found: the <words> of each
# list that holds any, joined by <joiner>.
function(brenik_fail_with_faults joiner)
  set(all "")
  set(said "")
  set(pairs "${ARGN}")
  while(pairs)
    list(POP_FRONT pairs list words)
    set(these "${${list}}")
    list(REMOVE_DUPLICATES these)
    if(these)
      list(APPEND all ${these})
      list(APPEND said "${words}")
    endif()
  endwhile()
  if(NOT all)
    return()
  endif()
  list(SORT all COMPARE NATURAL)
  foreach(fault IN LISTS all)
    message("${fault}")
  endforeach()
  list(LENGTH all n)
  list(JOIN said "${joiner}" said)
  message(FATAL_ERROR "${n} fault(s): ${said}")
endfunction()
#
# brenik_binutils(<tool>...): finds GNU binutils' tools (OBJDUMP, READELF, NM, AR) unless the
# variable of one names it already, and ends the check when one is missing or is not GNU's: the
# readings parse their words. A clang build's CMAKE_OBJDUMP and CMAKE_READELF are LLVM's, which
# write other words, so the checks take these themselves.
function(brenik_binutils)
  foreach(tool IN LISTS ARGN)
    string(TOLOWER ${tool} name)
    if(NOT ${tool})
      find_program(${tool} ${name})
    endif()
    if(NOT ${tool})
      message(FATAL_ERROR "the check needs GNU binutils' ${name}")
    endif()
    execute_process(COMMAND ${${tool}} --version OUTPUT_VARIABLE version ERROR_QUIET)
    if(NOT version MATCHES "^GNU ")
      message(FATAL_ERROR "${${tool}} is not GNU binutils' ${name}, whose words the check reads: give "
                          "-D${tool}=<GNU ${name}>, or install binutils")
    endif()
    set(${tool} "${${tool}}" PARENT_SCOPE)
  endforeach()
endfunction()

# brenik_read_debug_information(<file> <scratch> <dump> <faults> [DUMP <what>] [DEPTH <n>]
#                               [KEEP <regex>])   (needs READELF, AR, NM and, with KEEP, GREP)
# Writes to <dump> readelf's dump of the debugging information of the object <file>, or of each
# object of the archive <file>, each after the line "File: <file>(<member>)" as readelf begins
# an archive's member; with KEEP, only the lines that match it and the lines that tell a unit
# (its version, its kind, its first DIE). Each object is read alone: readelf (binutils 2.40) reads
# the indexed names and addresses of DWARF 5 (DW_FORM_strx, DW_OP_addrx: clang's) of every object
# but the first of a run with the tables of another object, so an archive is taken apart in
# <scratch> first.
#
# Appends to <faults> a line for each object whose debugging information the check cannot read,
# naming it: readelf says it cannot read it (a form, a version or an abbreviation it does not know,
# a section that is missing), the object has none (compiled with -g0, or stripped), or a unit of it
# is not a whole compile unit (split into a .dwo file, or a type unit): where the check cannot
# read, it fails, never passes.
function(brenik_read_debug_information file scratch dump faults_var)
  cmake_parse_arguments(_RD "" "DUMP;DEPTH;KEEP" "" ${ARGN})
  if(NOT _RD_DUMP)
    set(_RD_DUMP info)
  endif()
  set(options --debug-dump=${_RD_DUMP})
  if(_RD_DEPTH)
    list(APPEND options --dwarf-depth=${_RD_DEPTH})
  endif()
  set(faults "${${faults_var}}")
  file(REMOVE_RECURSE ${scratch})
  file(MAKE_DIRECTORY ${scratch})
  set(objects "")
  set(shown "")
  if(file MATCHES "\\.a$")
    execute_process(COMMAND ${AR} t ${file} OUTPUT_VARIABLE members ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${AR} cannot read ${file}: ${error}")
    endif()
    string(REPLACE ";" "" members "${members}")
    string(REPLACE "\n" ";" members "${members}")
    list(REMOVE_ITEM members "")
    set(seen "")
    foreach(member IN LISTS members)
      if(member IN_LIST seen)
        message(FATAL_ERROR "${file} holds two objects named ${member}: the check cannot tell them apart")
      endif()
      list(APPEND seen "${member}")
      list(APPEND objects "${scratch}/${member}")
      list(APPEND shown "${file}(${member})")
    endforeach()
    execute_process(COMMAND ${AR} x ${file} WORKING_DIRECTORY ${scratch} ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${AR} cannot take ${file} apart: ${error}")
    endif()
  else()
    set(objects "${file}")
    set(shown "${file}")
  endif()

  set(parts "")
  set(n 0)
  foreach(object IN LISTS objects)
    list(GET shown ${n} name)
    math(EXPR n "${n} + 1")
    set(part ${scratch}/dump.${n})
    set(head ${scratch}/head.${n})
    if(file MATCHES "\\.a$")
      file(WRITE ${head} "\nFile: ${name}\n")
      list(APPEND parts ${head})
    endif()
    if(_RD_KEEP)
      execute_process(COMMAND ${READELF} ${options} ${object}
                      COMMAND ${GREP} -E "${_RD_KEEP}|^   (Version|Unit Type): |^ <0><"
                      OUTPUT_FILE ${part} ERROR_VARIABLE error RESULTS_VARIABLE rcs)
      list(GET rcs 0 rc)
    else()
      execute_process(COMMAND ${READELF} ${options} ${object}
                      OUTPUT_FILE ${part} ERROR_VARIABLE error RESULT_VARIABLE rc)
    endif()
    list(APPEND parts ${part})
    # readelf applies the relocations of an object's debugging information itself, but for those
    # that give a thread's own variable (thread_local) its place in the thread's storage
    # (R_X86_64_DTPOFF64 and R_X86_64_DTPOFF32, types 17 and 21), which it does not know: it warns
    # and leaves that place 0, all else read. The place is taken from those relocations instead
    # (brenik_thread_places); any other word of readelf's means that it could not read the object.
    string(REPLACE ";" "," error "${error}")
    string(REPLACE "\n" ";" said "${error}")
    set(unread "")
    set(threads FALSE)
    foreach(line IN LISTS said)
      if(line MATCHES "readelf: Warning: unable to apply unsupported reloc type (17|21) to section \\.debug_[a-z_.]+$")
        set(threads TRUE)
      elseif(NOT line MATCHES "^[ \t]*$" AND unread STREQUAL "")
        set(unread "${line}")
      endif()
    endforeach()
    if(NOT rc EQUAL 0 OR NOT unread STREQUAL "")
      if(unread STREQUAL "")
        set(unread "it ends with ${rc}")
      endif()
      string(REGEX REPLACE "^[^:]*readelf: (Warning|Error): " "" unread "${unread}")
      string(CONCAT fault "${name}: readelf cannot read its debugging information (${unread}): it holds what this "
                          "readelf does not know (a newer compiler's form, or options other than the tree's): build it "
                          "as the tree does (brenik_debug_information: -g, DWARF 4 or 5, whole units), or give the "
                          "check a newer GNU readelf (-DREADELF=<GNU readelf>)")
      list(APPEND faults "${fault}")
      continue()
    endif()
    if(threads)
      brenik_thread_places(${object} ${scratch}/places.${n})
      list(APPEND parts ${scratch}/places.${n})
    endif()
    file(STRINGS ${part} units REGEX "^   (Version|Unit Type): |^ <0><")
    if(NOT units MATCHES "(^|;) <0><")
      # An object that defines nothing (an empty source) has nothing to read: nothing but what a
      # sanitizer's compiler adds to every object (clang's asan.module_ctor).
      execute_process(COMMAND ${NM} --defined-only ${object} OUTPUT_VARIABLE defined ERROR_QUIET)
      string(REGEX REPLACE "[^\n]* [tT] [a-z]+\\.module_[cd]tor\n" "" defined "${defined}")
      if(defined STREQUAL "")
        continue()
      endif()
      list(APPEND faults "${name}: has no debugging information, which the build gives the parts in every build type (brenik_debug_information): compile it with -g, unstripped")
      continue()
    endif()
    foreach(line IN LISTS units)
      if(line MATCHES "^   Version: +([0-9]+)" AND (CMAKE_MATCH_1 LESS 2 OR CMAKE_MATCH_1 GREATER 5))
        string(CONCAT fault "${name}: its debugging information is DWARF ${CMAKE_MATCH_1}, which the check cannot read: "
                            "build it as the tree does (brenik_debug_information), in DWARF 4 or 5 (-gdwarf-4, -gdwarf-5)")
        list(APPEND faults "${fault}")
        break()
      elseif(line MATCHES "^   Unit Type: +(DW_UT_[a-z_]+)" AND NOT CMAKE_MATCH_1 STREQUAL "DW_UT_compile")
        set(fault "${name}: a unit of its debugging information is a ${CMAKE_MATCH_1}, not a whole compile unit")
        list(APPEND faults "${fault} (split into a .dwo file, or types apart), which the check cannot read: compile it without -gsplit-dwarf or -fdebug-types-section")
        break()
      elseif(line MATCHES "^ <0><[0-9a-f]+>: Abbrev Number: [0-9]+ [(]DW_TAG_([a-z_]+)[)]"
             AND NOT CMAKE_MATCH_1 STREQUAL "compile_unit")
        string(CONCAT fault "${name}: a unit of its debugging information is a DW_TAG_${CMAKE_MATCH_1}, not a whole compile "
                            "unit, which the check cannot read: build it as the tree does (brenik_debug_information), its "
                            "units neither split, nor typed apart, nor shared by a DWARF compressor (dwz)")
        list(APPEND faults "${fault}")
        break()
      endif()
    endforeach()
  endforeach()
  file(WRITE ${dump} "")
  if(parts)
    execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${dump} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot gather the debugging information of ${file} in ${dump}")
    endif()
  endif()
  set(${faults_var} "${faults}" PARENT_SCOPE)
endfunction()

# brenik_thread_places(<object> <out>) (needs READELF): the places of the object's thread-local
# variables that its debugging information gives by a relocation that readelf does not apply
# (R_X86_64_DTPOFF64, R_X86_64_DTPOFF32), as lines that the readings take after its dump (readInfo,
# BuildReading.awk): "  Thread-local place at <offset>: <symbol's value> <+|-> <addend>", each the
# offset in .debug_info of the value that the relocation gives, all in hexadecimal.
function(brenik_thread_places object out)
  execute_process(COMMAND ${READELF} -r -W ${object} OUTPUT_VARIABLE relocations ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read the relocations of ${object}: ${error}")
  endif()
  string(REPLACE ";" "," relocations "${relocations}")
  string(REPLACE "\n" ";" relocations "${relocations}")
  set(places "")
  set(section "")
  foreach(line IN LISTS relocations)
    if(line MATCHES "^Relocation section '([^']*)'")
      set(section "${CMAKE_MATCH_1}")
    elseif(section STREQUAL ".rela.debug_info"
           AND line MATCHES "^([0-9a-f]+) +[0-9a-f]+ +R_X86_64_DTPOFF(32|64) +([0-9a-f]+) +[^ ]+ ([+-]) ([0-9a-f]+)$")
      string(APPEND places "  Thread-local place at ${CMAKE_MATCH_1}: ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5}\n")
    endif()
  endforeach()
  file(WRITE ${out} "${places}")
endfunction()

# brenik_read_symbols_and_code(<file> <dir> <n> [DEMANGLED]) (needs OBJDUMP): objdump's symbols of
# the archive or object <file>, mangled (<dir>/sym.<n>) and demangled, line for line
# (<dir>/dsym.<n>), and its code with its relocations (<dir>/code.<n>; its names demangled with
# DEMANGLED).
function(brenik_read_symbols_and_code file dir n)
  set(code "code;-dr;--no-show-raw-insn")
  if("DEMANGLED" IN_LIST ARGN)
    list(APPEND code -C)
  endif()
  foreach(step "sym;-t" "dsym;-t;-C" "${code}")
    list(POP_FRONT step kind)
    execute_process(COMMAND ${OBJDUMP} ${step} ${file} OUTPUT_FILE ${dir}/${kind}.${n}
                    ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${OBJDUMP} cannot read ${file}: ${error}")
    endif()
  endforeach()
endfunction()
