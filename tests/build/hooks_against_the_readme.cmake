# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckHooks.cmake> -DNINJA=<ninja> -DCXX=<compiler> -P hooks_against_the_readme.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ (in the build type that BUILD_TYPE
# names, with CODE_OPTIONS and LINK_OPTIONS) and runs the hook check on its build and its README:
# the check must fail and name, each on a line of its own, every way that the shapes give the
# diagrams in a form that the README's list does not name, the variable behind a setter that its
# file exports, a pointer to a function that its file does not keep, the way that the README
# misspells, and each object whose debugging information it cannot read, and nothing of the
# framework's way that the README lists.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
copy_and_build_tree(${FIXTURE} ${CMAKE_DIR} ${WORK} PLANT_UNREADABLE src/shapes)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DREADME=${WORK}/tree/README.md -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed ways that the README does not list")
endif()
set(unnamed "a hook that the README's list of ways does not name")
foreach(expected IN ITEMS
    # A setter, whatever it answers, an installer of a structure of them, a setter of a function
    # object, one that adds to a vector and one that swaps an atomic pointer (each a call of the
    # library's own member function in an unoptimised build).
    "SetShapeHook (src/shapes/zzhook.cpp): ${unnamed}"
    "SetShapeObserver (src/shapes/zzhook.cpp): ${unnamed}"
    "InstallShapeHooks (src/shapes/zzhook.cpp): ${unnamed}"
    "OnShapeRemoved (src/shapes/zzhook.cpp): ${unnamed}"
    "AddShapeListener (src/shapes/zzhook.cpp): ${unnamed}"
    "SetShapeTimer (src/shapes/zzhook.cpp): ${unnamed}"
    # Containers of them: a vector of pointers to functions behind an adder, a map of function
    # objects behind a register; and a pointer that each thread keeps for itself behind its setter.
    "AddShapeWatcher (src/shapes/zzhook.cpp): ${unnamed}"
    "DVShapeCommands::Register (src/shapes/zzhook.cpp): ${unnamed}"
    "SetShapeStep (src/shapes/zzhook.cpp): ${unnamed}"
    # An exported pointer (declared on one line or over two, or one that each thread keeps),
    # function object and static member.
    "gShapeNotice (src/shapes/zzhook.cpp): ${unnamed}"
    "tShapeNext (src/shapes/zzhook.cpp): ${unnamed}"
    "gShapeDrop (src/shapes/zzhook.cpp): ${unnamed}"
    "gShapeChanged (src/shapes/zzhook.cpp): ${unnamed}"
    "DVShapeTool::sPicked (src/shapes/zzhook.cpp): ${unnamed}"
    # A slot handed out by reference.
    "ShapeHookSlot (src/shapes/zzhook.cpp): ${unnamed}"
    # What stands outside its setter.
    "gShapeHook (src/shapes/zzhook.cpp): the variable behind SetShapeHook, exported: keep it in its file (static), reached through SetShapeHook"
    "gShapeTrace (src/shapes/zzhook.cpp): holds a pointer to a function and is seen outside its file: make it static, reached through its setter"
    # The way that the README misspells.
    "SetShapeSorted (src/shapes/zzhook.cpp): ${unnamed}"
    "SetShapeSorter: named in the README's list of ways, but the build holds no such hook")
  string(FIND "${out}" "${expected}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "not named on a line of its own: ${expected}")
  endif()
endforeach()
# The objects that the check cannot read, each named at the start of a line: one without
# debugging information, one whose unit has a form that readelf does not know, and one that
# describes its setter without its parameter.
set(archive "${WORK}/build/libbrenik_shapes.a")
foreach(expected IN ITEMS
    "${archive}(zzbare.cpp.o): has no debugging information"
    "${archive}(zzunread.cpp.o): readelf cannot read its debugging information (Unrecognized form: 0x7f)"
    "${archive}(zzlimit.cpp.o): the check cannot read its debugging information (")
  string(FIND "\n${out}" "\n${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "not named on a line of its own: ${expected}")
  endif()
endforeach()
foreach(lawful IN ITEMS "SetWindowMaker" "framework")
  string(FIND "${out}" "${lawful}" at)
  if(NOT at LESS 0)
    message(SEND_ERROR "named, though lawful: ${lawful}")
  endif()
endforeach()
string(FIND "${out}" "22 fault(s): " at)
if(at LESS 0)
  message(SEND_ERROR "not counted: 22 fault(s)")
endif()
