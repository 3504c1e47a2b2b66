# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckHooks.cmake> -DNINJA=<ninja> -DCXX=<compiler> -P hooks_against_the_readme.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ (in the build type that BUILD_TYPE
# names, with CODE_OPTIONS and LINK_OPTIONS) and runs the hook check on its build and its README:
# the check must fail and name, each on a line of its own, every way that the shapes give the
# diagrams in a form that the README's list does not name, the variable behind a setter that its
# file exports, a pointer to a function that its file does not keep, each at the file and line that
# define it, the way that the README misspells at its line of the README, and each object whose
# debugging information it cannot read, and nothing of the framework's way that the README lists;
# its last words say what it found.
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
    "SetShapeHook (src/shapes/zzhook.cpp:30): ${unnamed}"
    "SetShapeObserver (src/shapes/zzhook.cpp:37): ${unnamed}"
    "InstallShapeHooks (src/shapes/zzhook.cpp:38): ${unnamed}"
    "OnShapeRemoved (src/shapes/zzhook.cpp:39): ${unnamed}"
    "AddShapeListener (src/shapes/zzhook.cpp:40): ${unnamed}"
    "SetShapeTimer (src/shapes/zzhook.cpp:41): ${unnamed}"
    # Containers of them: a vector of pointers to functions behind an adder, a map of function
    # objects behind a register; and a pointer that each thread keeps for itself behind its setter.
    "AddShapeWatcher (src/shapes/zzhook.cpp:43): ${unnamed}"
    "DVShapeCommands::Register (src/shapes/zzhook.cpp:44): ${unnamed}"
    "SetShapeStep (src/shapes/zzhook.cpp:49): ${unnamed}"
    # An exported pointer (declared on one line or over two, or one that each thread keeps) and
    # function object (a static member below).
    "gShapeNotice (src/shapes/zzhook.cpp:8): ${unnamed}"
    "tShapeNext (src/shapes/zzhook.cpp:11): ${unnamed}"
    "gShapeDrop (src/shapes/zzhook.cpp:9): ${unnamed}"
    "gShapeChanged (src/shapes/zzhook.cpp:10): ${unnamed}"
    # A slot handed out by reference.
    "ShapeHookSlot (src/shapes/zzhook.cpp:56): ${unnamed}"
    # What stands outside its setter.
    "gShapeHook (src/shapes/zzhook.cpp:7): the variable behind SetShapeHook, exported: keep it in its file (static), reached through SetShapeHook"
    "gShapeTrace (src/shapes/zzhook.cpp:14): holds a pointer to a function and is seen outside its file: make it static, reached through its setter"
    # The way that the README misspells.
    "SetShapeSorted (src/shapes/zzhook.cpp:62): ${unnamed}"
    "SetShapeSorter (README.md:7): named in the README's list of ways, but the build holds no such hook")
  string(FIND "${out}" "${expected}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "not named on a line of its own: ${expected}")
  endif()
endforeach()
# A static member, where its definition stands (gcc tells it) or where the class declares it (clang
# tells only that).
if(NOT out MATCHES "DVShapeTool::sPicked \\(src/shapes/zzhook\\.(cpp:12|h:63)\\): ${unnamed}\n")
  message(SEND_ERROR "not named on a line of its own: DVShapeTool::sPicked (src/shapes/zzhook.cpp:12)")
endif()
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
string(REGEX REPLACE "[ \t\n]+" " " words "${out}")
string(FIND "${words}" "22 fault(s): hooks that differ from the README's list of ways or stand outside their setters, and objects whose debugging information the check cannot read" at)
if(at LESS 0)
  message(SEND_ERROR "not counted, or not told what was found: 22 fault(s)")
endif()
