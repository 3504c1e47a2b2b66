# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckPrimitives.cmake> -DNINJA=<ninja> -DCXX=<compiler> -P primitives_outside_the_walk.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ and runs the primitive check on it: the
# check must fail and name each call outside the walk on a line of its own, with the file and line
# where it is written, and nothing of the walk's or of the operating system's layer.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
copy_and_build_tree(${FIXTURE} ${CMAKE_DIR} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DSOURCE=${WORK}/tree -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a build that calls the file system's primitives outside the walk")
endif()
foreach(expected IN ITEMS
    # A plain call.
    "src/project/report.cpp:6: fopen"
    # A call spelled through a macro.
    "src/project/spelled.cpp:13: readlink"
    # A function's address kept in a table.
    "src/project/spelled.cpp: stat (its address taken)"
    # The C++ library's file stream.
    "src/shapes/stream.cpp:7: std::basic_filebuf<char, std::char_traits<char> >::open"
    # An inline function of a header, named where the call is written and by the file that uses it.
    "src/foundation/gone.h:7 (in src/diagrams/tidy.cpp): unlink"
    "5 call(s) of the file system's primitives outside the walk")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "not named: ${expected}")
  endif()
endforeach()
foreach(lawful IN ITEMS "walk.cpp" "dosfile.cpp" "fstat" "std::filesystem")
  string(FIND "${out}" "${lawful}" at)
  if(NOT at LESS 0)
    message(SEND_ERROR "named, though lawful: ${lawful}")
  endif()
endforeach()
