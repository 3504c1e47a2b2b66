# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckSymbols.cmake> -DNINJA=<ninja> -DCXX=<compiler> -DNM=<nm> [-DAR=<ar>] -P symbols_against_the_order.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ and runs the symbol check on it: the
# check must fail and name each way up the parts' order on a line of its own, and nothing lawful.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
copy_and_build_tree(${FIXTURE} ${CMAKE_DIR} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DNM=${NM} -DAR=${AR} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a build whose symbols run against the order")
endif()
foreach(expected IN ITEMS
    # A function declared by hand in the shapes and defined by the diagrams, whose object a command
    # of the build also copied into the shapes' archive.
    "libbrenik_shapes.a(zzstart.cpp.o): needs DiagramsStartUp(), defined in diagrams: diagrams stands above shapes"
    "libbrenik_shapes.a(bchstart.cpp.o): holds an object of src/diagrams/bchstart.cpp (diagrams): diagrams stands above shapes"
    # The shapes' test calling into the diagrams' archive, linked as an imported library.
    "CMakeFiles/test_shapes.dir/tests/shapes/shape_test.cpp.o: needs DiagramsCount(), defined in diagrams: diagrams stands above shapes"
    # The diagrams' archive linked whole into the drawing's test program by a link option.
    "test_drawing: holds DiagramsHook() of libbrenik_diagrams.a(bchstart.cpp.o), defined in diagrams: diagrams stands above drawing"
    # A weak reference from the shapes to the diagrams.
    "libbrenik_shapes.a(zzweak.cpp.o): needs DiagramsHook() (weakly), defined in diagrams: diagrams stands above shapes"
    # A weak definition in the shapes that the diagrams' strong one overrides.
    "libbrenik_shapes.a(zzcolour.cpp.o): defines DiagramsColour() weakly, which diagrams defines and overrides: diagrams stands above shapes"
    # A diagrams object moved into the shapes' archive, and what the shapes need of it.
    "libbrenik_shapes.a(bchmoved.cpp.o): holds an object of src/diagrams/bchmoved.cpp (diagrams): diagrams stands above shapes"
    "libbrenik_shapes.a(zzmoved.cpp.o): needs DiagramsMoved(), defined in diagrams: diagrams stands above shapes"
    "8 symbol(s) run against the parts' order (cmake/Subsystems.cmake)")
  string(FIND "${out}" "${expected}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "not named: ${expected}")
  endif()
endforeach()
