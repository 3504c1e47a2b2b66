# cmake -DFIXTURE=<the tree> -DWORK=<a scratch build folder> -DCHECK=<CheckIncludes.cmake>
#       -DCXX=<compiler> -DNINJA=<ninja> -P includes_against_the_order.cmake
#
# Builds the tree afresh and runs the include check on what the compiler included; the check's
# words are printed, and its failing is expected (the test's regular expressions judge the words).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_MAKE_PROGRAM=${NINJA} -DCMAKE_CXX_COMPILER_LAUNCHER=
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tree does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tree does not compile:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/src -DTOOLS=${FIXTURE}/tools -DBUILD=${WORK} -DNINJA=${NINJA} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that runs against the order")
endif()
