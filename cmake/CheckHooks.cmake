# cmake -DBUILD=<build dir> -DREADME=<README.md> [-DOBJDUMP=<objdump>] [-DREADELF=<readelf>] [-DAR=<ar>]
#       [-DNM=<nm>] -P CheckHooks.cmake   (GNU binutils' tools, whatever the compiler)
#
# The ways up the parts' order that the build holds are the README's list of ways ("The ways, and
# who fills each"), and each hook's variable stays behind its setter. A way up is state for the whole
# program through which a lower part reaches code or objects that a higher one gives it. The check
# judges what the build made, not how a header spells it (CheckHooks.awk reads it): every writable
# object of a part's archive (in .data or .bss) whose type holds a pointer to a function, a
# std::function or a structure of them, or that is a pointer to an object, and who fills it:
#   - code of a part above it stores into it, or takes its address (an exported global or static
#     member): the way is named by the object (gConsoleIO);
#   - code of a part above it calls a function of its part that takes a pointer to a function, a
#     function object or a pointer to an object and stores it into such an object (a setter, an
#     installer, whatever it is called and whatever it answers), or that answers the object's
#     address (a slot that the caller fills): named by the function (SetRefusedFileTeller);
#   - code of a part above it calls on an exported object of the lower part a member function that
#     takes a pointer to a function, or a pointer to an object of the kind it answers (it answers the
#     one it replaces): named object.function (gError.SetTextTable).
# The variable behind a setter is seen by its own file only (static, or in an unnamed namespace),
# never exported, and so is every variable that holds a pointer to a function and is no way of its
# own. The README's list names each way in backticks, in a run of names that ends with the part
# that owns them in brackets: "`SetErrorLocator`, `gError.SetTextTable` and `ConsoleSetBringUp`
# (foundation)". Each difference is named on one line, at the file and line that define the hook or
# the variable (as their debugging information tells), or at the README's line that names a way that
# the build does not hold, and the check fails when there is any; its last line counts what it named
# and says what of it the run found. The check reads the debugging information that the build gives the parts in every build type
# (cmake/Brenik.cmake), each object alone (BuildReading.cmake), whichever compiler wrote it; an
# object whose debugging information it cannot read, or that gives too little of what the judgement
# needs (the type of an object, the parameters of a function), is named on a line of its own, and
# the check fails.
cmake_policy(VERSION 3.25)
if(NOT BUILD OR NOT README)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build dir> -DREADME=<README.md> -P CheckHooks.cmake")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
if(NOT EXISTS ${BUILD}/BrenikTargets.cmake)
  message(FATAL_ERROR "${BUILD}/BrenikTargets.cmake is missing: configure the build with the tree's CMakeLists.txt")
endif()
include(${BUILD}/BrenikTargets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Subsystems.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/BuildReading.cmake)
brenik_binutils(OBJDUMP READELF AR NM)
find_program(AWK NAMES awk mawk gawk)
find_program(GREP grep)
if(NOT AWK OR NOT GREP)
  message(FATAL_ERROR "the check needs awk and grep")
endif()

# ---- what the build made of src/ -------------------------------------------------------------------
# The parts' own archives (brenik_<part>) and the objects that src/ builds into the program, each
# with its part.
set(scratch ${BUILD}/CMakeFiles/CheckHooks)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
include(${CMAKE_CURRENT_LIST_DIR}/BuiltParts.cmake)
brenik_built_parts(${BUILD} files parts)
set(inputs "")
set(unreadable "")
set(n 0)
foreach(f IN LISTS files)
  list(GET parts ${n} part)
  math(EXPR n "${n} + 1")
  # The symbols, mangled and demangled; the debugging information that tells the types and where
  # each thing is defined (only the lines that the reading needs, the table of addresses that
  # DWARF 5 gives by index, and the folders and files of the line table); the code with its
  # relocations.
  brenik_read_symbols_and_code(${f} ${scratch} ${n})
  brenik_read_debug_information(${f} ${scratch}/objects ${scratch}/info.${n} unreadable DUMP info,addr,rawline
      KEEP "^ <[0-9]+><[0-9a-f]+>: Abbrev|DW_AT_(name|linkage_name|comp_dir|type|specification|abstract_origin|location|low_pc|ranges|artificial|declaration|external|containing_type|decl_file|decl_line)[ :]|^  Compilation Unit @ offset |^  For compilation unit at offset |^\t[0-9]+:\t[0-9a-f]+$|^ The (Directory|File Name) Table|^ Line Number Statements:|^  [0-9]+\t")
  list(APPEND inputs part=${part} obj=${f} kind=sym ${scratch}/sym.${n} kind=dsym ${scratch}/dsym.${n}
                     kind=info ${scratch}/info.${n} kind=code ${scratch}/code.${n})
endforeach()
# Which part stands above which.
set(above "")
foreach(q IN LISTS BRENIK_PARTS)
  foreach(p IN LISTS BRENIK_PART_REACH_${q})
    if(NOT p STREQUAL q)
      string(APPEND above "${q} ${p}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${scratch}/above "${above}")
execute_process(COMMAND ${AWK} -f ${CMAKE_CURRENT_LIST_DIR}/BuildReading.awk -f ${CMAKE_CURRENT_LIST_DIR}/CheckHooks.awk -v "source=${BRENIK_SOURCE_DIR}" -v "build=${BUILD}"
                        kind=above ${scratch}/above ${inputs}
                OUTPUT_VARIABLE found ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${AWK} could not read the build: ${error}")
endif()
if(NOT KEEP)
  file(REMOVE_RECURSE ${scratch})
endif()

# What the check names: the hooks that differ from the README's list, the variables that stand
# outside their setters, and the objects whose debugging information it cannot read.
set(faults "")
set(outside "")
set(hooks "")
string(REPLACE ";" "," found "${found}")
string(REPLACE "\n" ";" found "${found}")
foreach(line IN LISTS found)
  if(line MATCHES "^HOOK\t([^\t]*)\t([^\t]*)\t(.*)$")
    list(APPEND hooks "${CMAKE_MATCH_1}")
    set(part_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    set(where_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
  elseif(line MATCHES "^FAULT\t(.*)$")
    list(APPEND outside "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^UNREAD\t(.*)$")
    list(APPEND unreadable "${CMAKE_MATCH_1}")
  endif()
endforeach()

# ---- the README's list ---------------------------------------------------------------------------------
file(READ "${README}" readme)
string(FIND "${readme}" "The ways, and who fills each:" from)
string(FIND "${readme}" "The parts that own what they reach" to)
if(from LESS 0 OR to LESS from)
  message(FATAL_ERROR "${README} has no list of the ways (\"The ways, and who fills each:\" up to \"The parts "
                      "that own what they reach\")")
endif()
math(EXPR length "${to} - ${from}")
string(SUBSTRING "${readme}" ${from} ${length} ways)
string(REPLACE ";" "," ways "${ways}")
string(REGEX REPLACE "[ \t\n]+" " " ways "${ways}")
# A run of names in backticks, joined by commas and "and", that ends with the part in brackets.
string(REGEX MATCHALL "`[^` ]+`((, | and |, and )`[^` ]+`)* [(][a-z_]+[)]" runs "${ways}")
set(listed "")
foreach(run IN LISTS runs)
  string(REGEX MATCH "[(]([a-z_]+)[)]$" _ "${run}")
  set(part "${CMAKE_MATCH_1}")
  if(NOT part IN_LIST BRENIK_PARTS)
    continue()
  endif()
  string(REGEX MATCHALL "`[^` ]+`" names "${run}")
  foreach(name IN LISTS names)
    string(REPLACE "`" "" name "${name}")
    list(APPEND listed "${name}")
    set(listed_part_${name} "${part}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES listed)
list(REMOVE_DUPLICATES hooks)

foreach(hook IN LISTS hooks)
  if(NOT hook IN_LIST listed)
    list(APPEND faults "${hook} (${where_${hook}}): a hook that the README's list of ways does not name")
  elseif(NOT listed_part_${hook} STREQUAL part_of_${hook})
    list(APPEND faults "${hook} (${where_${hook}}): a way of the ${part_of_${hook}}, which the README's list "
                       "gives the ${listed_part_${hook}}")
  endif()
endforeach()
# The README as the check names it, from the tree's top when it lies there.
file(RELATIVE_PATH readme_shown "${BRENIK_SOURCE_DIR}" "${README}")
if(readme_shown MATCHES "^\\.\\./")
  set(readme_shown "${README}")
endif()
foreach(name IN LISTS listed)
  if(NOT name IN_LIST hooks)
    # The line of the README's list where the name stands.
    string(SUBSTRING "${readme}" ${from} ${length} section)
    string(FIND "${section}" "`${name}`" at)
    math(EXPR at "${from} + ${at}")
    string(SUBSTRING "${readme}" 0 ${at} before)
    string(REGEX REPLACE "[^\n]" "" before "${before}")
    string(LENGTH "${before}" line)
    math(EXPR line "${line} + 1")
    list(APPEND faults "${name} (${readme_shown}:${line}): named in the README's list of ways, but the build holds no such hook")
  endif()
endforeach()

# Hooks that differ from the README's list and variables outside their setters are told together.
set(differ "hooks that differ from the README's list of ways")
if(faults AND outside)
  list(APPEND faults ${outside})
  set(outside "")
  set(differ "${differ} or stand outside their setters")
endif()
brenik_fail_with_faults(", and " faults "${differ}" outside "hooks that stand outside their setters"
                        unreadable "objects whose debugging information the check cannot read")
list(LENGTH hooks n)
message(STATUS "${n} hooks, each in the README's list of ways, each variable behind its setter")
