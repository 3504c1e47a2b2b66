# The table of the system's parts: which builds on which. One table serves the build and the include
# check. Each part's library (brenik_<part>) links the parts it builds on and nothing else, and its
# test program (test_<part>) links the part's library and helpers at or below the part; the include
# check (CheckIncludes.cmake) lets a part's files include the headers of the parts it builds on,
# directly or through others, and no other.
#
# brenik_part(<part> [DIR <folder under src/ and tests/, "." for the files at their top>]
#             [TESTS <its folder of tests, when not DIR>] [ON <part>...])
#
# A part builds only on parts named before it: the table is the order, and the graph of the
# libraries has no cycle and no edge up the order. The platform and the resources stand below the
# nine subsystems; above them stands the product's start-up, and above all the program (the files at
# the top of src/, its entry, and the tests of the program under the GTK display driver).

set(BRENIK_PARTS "")

macro(brenik_part name)
  cmake_parse_arguments(_BP "" "DIR;TESTS" "ON" ${ARGN})
  if(NOT DEFINED _BP_DIR)
    set(_BP_DIR ${name})
  endif()
  foreach(_bp_on IN LISTS _BP_ON)
    if(NOT _bp_on IN_LIST BRENIK_PARTS)
      message(FATAL_ERROR "brenik_part(${name}): ${_bp_on} is not a part named before it; "
                          "a part builds only on the parts below it")
    endif()
  endforeach()
  list(APPEND BRENIK_PARTS ${name})
  set(BRENIK_PART_DIR_${name} "${_BP_DIR}")
  set(BRENIK_PART_ON_${name} ${_BP_ON})
  if(DEFINED _BP_TESTS)
    set(BRENIK_PART_TESTS_${name} "${_BP_TESTS}")
  endif()
  # What the part's files may include: the part itself and every part below it that it builds on.
  set(BRENIK_PART_REACH_${name} ${name})
  foreach(_bp_on IN LISTS _BP_ON)
    list(APPEND BRENIK_PART_REACH_${name} ${BRENIK_PART_REACH_${_bp_on}})
  endforeach()
  list(REMOVE_DUPLICATES BRENIK_PART_REACH_${name})
  unset(_BP_DIR)
  unset(_BP_TESTS)
  unset(_BP_ON)
endmacro()

#           part          folder                builds on
brenik_part(platform_os   DIR platform/os)
brenik_part(resources     DIR resources)
brenik_part(toolkit       DIR platform/toolkit  ON resources platform_os)
brenik_part(toolkit_gtk   DIR platform/gtk      ON toolkit)
brenik_part(foundation                          ON platform_os)
brenik_part(persistence                         ON foundation)
brenik_part(framework                           ON persistence toolkit resources)
brenik_part(repository                          ON framework)
brenik_part(project                             ON repository)
brenik_part(shapes                              ON repository)
brenik_part(drawing                             ON shapes)
brenik_part(diagrams                            ON drawing project)
brenik_part(console                             ON framework)
brenik_part(startup                             ON diagrams console)
brenik_part(program       DIR . TESTS platform/gtk  ON startup toolkit_gtk)

# brenik_part_in_folder(<src|tests> <rel> <out>): the part whose folder of src/ or of tests/ holds
# the file at rel (its path under that folder), "" when no part's does. The longest folder wins; of
# tests/, a folder that a part names as its own tests (TESTS) is its, whoever else has that folder;
# "." holds only the files at the top. The build (Brenik.cmake) and the include check, which runs
# as a script, both judge a file by it.
function(brenik_part_in_folder top rel out)
  set(found "")
  set(best -1)
  foreach(part IN LISTS BRENIK_PARTS)
    set(dir ${BRENIK_PART_DIR_${part}})
    set(bonus 0)
    if(top STREQUAL "tests" AND DEFINED BRENIK_PART_TESTS_${part})
      set(dir ${BRENIK_PART_TESTS_${part}})
      set(bonus 1000)
    endif()
    if(dir STREQUAL ".")
      if(NOT rel MATCHES "/" AND best LESS 0)
        set(found ${part})
        set(best 0)
      endif()
      continue()
    endif()
    # The folder compared as text: a folder's name is no pattern.
    string(LENGTH "${dir}" len)
    string(LENGTH "${rel}" rel_len)
    if(rel_len LESS_EQUAL len)
      continue()
    endif()
    math(EXPR weight "${len} + ${bonus}")
    string(SUBSTRING "${rel}" 0 ${len} head)
    string(SUBSTRING "${rel}" ${len} 1 sep)
    if(head STREQUAL dir AND sep STREQUAL "/" AND weight GREATER best)
      set(found ${part})
      set(best ${weight})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# brenik_part_why(<p> <q> <out>): why a file or an object of part p may not use what part q holds
# ("" when p builds on q, directly or through others, or is q): "<q> stands above <p>" or "<p>
# does not build on <q>". The include check and the symbol check both word a fault by it.
function(brenik_part_why p q out)
  set(why "")
  if(NOT q IN_LIST BRENIK_PART_REACH_${p})
    list(FIND BRENIK_PARTS ${p} pi)
    list(FIND BRENIK_PARTS ${q} qi)
    if(qi GREATER pi)
      set(why "${q} stands above ${p}")
    else()
      set(why "${p} does not build on ${q}")
    endif()
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()
