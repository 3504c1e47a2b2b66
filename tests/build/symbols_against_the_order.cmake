# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckSymbols.cmake> -DNINJA=<ninja> -DCXX=<compiler> -DNM=<nm> -P symbols_against_the_order.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ and runs the symbol check on it: the
# check must fail and name each way up the parts' order on a line of its own, and nothing lawful.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree)
file(GLOB parts LIST_DIRECTORIES true ${FIXTURE}/*)
file(COPY ${parts} ${CMAKE_DIR} DESTINATION ${WORK}/tree)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
build_tree(${WORK}/tree ${WORK}/build -DCMAKE_BUILD_TYPE=RelWithDebInfo)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DNM=${NM} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a build whose symbols run against the order")
endif()
foreach(expected IN ITEMS
    # A function declared by hand in the shapes and defined by the diagrams.
    "libbrenik_shapes.a(zzstart.cpp.o): needs DiagramsStartUp(), defined in diagrams: diagrams stands above shapes"
    # The shapes' test calling into the diagrams' archive, linked as an imported library.
    "CMakeFiles/test_shapes.dir/tests/shapes/shape_test.cpp.o: needs DiagramsCount(), defined in diagrams: diagrams stands above shapes"
    # The diagrams' archive linked whole into the drawing's test program by a link option.
    "test_drawing: holds DiagramsCount() of libbrenik_diagrams.a(bchstart.cpp.o), defined in diagrams: diagrams stands above drawing"
    "3 symbol(s) run against the parts' order")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "not named: ${expected}")
  endif()
endforeach()
