# cmake -DFIXTURE=<the tree> -DWORK=<a scratch folder> -DCHECK=<CheckIncludes.cmake>
#       -DCXX=<compiler> -DNINJA=<ninja> -P includes_against_the_order.cmake
#
# Copies the tree, adds a hard link in the persistence's folder to a diagrams header (which no
# repository keeps), builds it afresh and runs the include check on what the compiler included; the
# check's words are printed, and its failing is expected (the test's regular expressions judge the
# words).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree)
file(GLOB parts LIST_DIRECTORIES true ${FIXTURE}/*)
file(COPY ${parts} DESTINATION ${WORK}/tree)
file(CREATE_LINK ${WORK}/tree/src/diagrams/bchclsdg.h ${WORK}/tree/src/persistence/zzlink.h)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
build_tree(${WORK}/tree ${WORK}/build -DCMAKE_CXX_COMPILER_LAUNCHER=)
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/tree/src -DTESTS=${WORK}/tree/tests -DTOOLS=${WORK}/tree/tools
                        -DBUILD=${WORK}/build -DNINJA=${NINJA} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that runs against the order")
endif()
