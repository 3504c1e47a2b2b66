# Included by the build's checks of a small tree: build_tree(<tree> <build> [<cache settings>...])
# configures the tree with Ninja (NINJA, CXX) into the build folder and builds it whole, as many
# compiles at once as the CTest run was given jobs (cmake/CTestJobs.cmake), not as many as the
# machine has cores beside the other tests; a failure of either ends the script with the tool's words.
# The tree is built as the build that runs the check builds its own code: in its type (BUILD_TYPE)
# and with the options that it gives every compile and link (CODE_OPTIONS, LINK_OPTIONS: a
# sanitizer's), so that a check meets in the small tree the code that it reads in the build.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CTestJobs.cmake)
function(build_tree tree build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
                          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                          "-DCMAKE_CXX_FLAGS=${CODE_OPTIONS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_OPTIONS}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the tree does not configure:\n${out}")
  endif()
  ctest_parallel_level(jobs)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel ${jobs}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the tree does not build:\n${out}")
  endif()
endfunction()

# copy_and_build_tree(<fixture> <cmake dir> <work> [PLANT_UNREADABLE <folder>]): a fresh copy of the
# small tree at fixture, with the tree's own cmake/ beside its parts, in <work>/tree, built whole in
# <work>/build; with PLANT_UNREADABLE, zzunread.cpp (an object whose debugging information no
# reading can read) in that folder of the copy.
function(copy_and_build_tree fixture cmake_dir work)
  cmake_parse_arguments(_CB "" "PLANT_UNREADABLE" "" ${ARGN})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/tree)
  file(GLOB parts LIST_DIRECTORIES true ${fixture}/*)
  file(COPY ${parts} ${cmake_dir} DESTINATION ${work}/tree)
  if(_CB_PLANT_UNREADABLE)
    file(COPY ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zzunread.cpp DESTINATION ${work}/tree/${_CB_PLANT_UNREADABLE})
  endif()
  build_tree(${work}/tree ${work}/build)
endfunction()
