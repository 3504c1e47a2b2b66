# Included by the build's checks of a small tree: build_tree(<tree> <build> [<cache settings>...])
# configures the tree with Ninja (NINJA, CXX) into the build folder and builds it whole, as many
# compiles at once as the CTest run was given jobs (cmake/CTestJobs.cmake), not as many as the
# machine has cores beside the other tests; a failure of either ends the script with the tool's words.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CTestJobs.cmake)
function(build_tree tree build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
                          -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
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

# copy_and_build_tree(<fixture> <cmake dir> <work>): a fresh copy of the small tree at fixture, with
# the tree's own cmake/ beside its parts, in <work>/tree, built whole in <work>/build.
function(copy_and_build_tree fixture cmake_dir work)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/tree)
  file(GLOB parts LIST_DIRECTORIES true ${fixture}/*)
  file(COPY ${parts} ${cmake_dir} DESTINATION ${work}/tree)
  build_tree(${work}/tree ${work}/build -DCMAKE_BUILD_TYPE=RelWithDebInfo)
endfunction()
