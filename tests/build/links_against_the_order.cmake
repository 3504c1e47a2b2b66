# cmake -DTREE=<the source tree> -DWAYS=<ways.cmake> -DWORK=<a scratch folder> -DNINJA=<ninja>
#       -DCXX=<compiler> -P links_against_the_order.cmake
#
# Configures a copy of the tree given every way up the parts' order at once (WAYS, added to its
# tests/CMakeLists.txt, and a link in the shapes' folder to a diagrams source): the configuration
# must fail and name each, with its target, the item and the rule it breaks.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree)
file(COPY ${TREE}/CMakeLists.txt ${TREE}/cmake ${TREE}/src ${TREE}/tests ${TREE}/tools DESTINATION ${WORK}/tree)
file(READ ${WAYS} ways)
file(APPEND ${WORK}/tree/tests/CMakeLists.txt "${ways}")
file(CREATE_LINK ../diagrams/bchmsg.cpp ${WORK}/tree/src/shapes/zzmsg.cpp SYMBOLIC)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/tree -B ${WORK}/build -G Ninja -DBRENIK_BENCH=OFF
                        -DCMAKE_MAKE_PROGRAM=${NINJA} -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the configuration took every way up the parts' order")
endif()
foreach(expected IN ITEMS
    "brenik_framework (framework): source ${WORK}/tree/src/console/appcnsol.cpp: a part's library holds only the sources of its folder, src/framework"
    "brenik_repository (repository): LINK_LIBRARIES stray_diagrams: links a target that stands at no part of cmake/Subsystems.cmake"
    "brenik_shapes (shapes): source ${WORK}/tree/src/diagrams/bchnote.cpp: a part's library holds only the sources of its folder, src/shapes"
    "brenik_shapes (shapes): source ${WORK}/tree/src/shapes/zzmsg.cpp: a part's library holds only the sources of its folder, src/shapes"
    "test_persistence (persistence): source $<$<CONFIG:Debug>:${WORK}/tree/src/console/appcnsol.cpp>: a generator expression: what a part builds holds in every configuration"
    "test_shapes (shapes): links brenik_console (console), which shapes does not build on"
    "test_unlisted: stands at no part of cmake/Subsystems.cmake: give it its part (brenik_part_of) or list it outside the order with its reason (brenik_outside_order)"
    "outside_helper (outside the order): source ${WORK}/tree/src/diagrams/bchnote.cpp: a source of src/ is built into its part's library only"
    "brenik_shapes (shapes): LINK_LIBRARIES outside_helper: links a target that stands outside the parts' order")
  string(FIND "${out}" "${expected}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "not named: ${expected}")
  endif()
endforeach()
