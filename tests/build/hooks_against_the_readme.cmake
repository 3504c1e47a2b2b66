# cmake -DTREE=<the source tree> -DPLANTED=<the planted files' folder> -DWORK=<a scratch folder>
#       -DCHECK=<CheckHooks.cmake> -P hooks_against_the_readme.cmake
#
# Runs the hook check on a copy of the tree's src/ and README with hooks planted in the shapes
# (PLANTED, laid over the copy) and one setter's name misspelt in the README's list: the check must
# fail and name each difference on a line of its own, and nothing that the tree holds lawfully.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${TREE}/src ${TREE}/README.md DESTINATION ${WORK})
file(COPY ${PLANTED}/src DESTINATION ${WORK})
file(READ ${WORK}/README.md readme)
string(REPLACE "`SetEventPrinter`" "`SetEventPrinters`" readme "${readme}")
file(WRITE ${WORK}/README.md "${readme}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/src -DREADME=${WORK}/README.md -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed hooks that the README does not list")
endif()
foreach(expected IN ITEMS
    "SetShapeHook (shapes/zzhook.h): a hook that the README's list of ways does not name"
    "gShapeHook (shapes/zzhook.h): the variable behind SetShapeHook, exported: keep it in its file (static), reached through SetShapeHook"
    "gShapeNotice (shapes/zzhook.h): a hook that the README's list of ways does not name"
    "gShapeTrace (shapes/zzhook.cpp): holds a pointer to a function and is seen outside its file: make it static, reached through its setter"
    "SetEventPrinter (framework/evnthdlr.h): a hook that the README's list of ways does not name"
    "SetEventPrinters: named in the README's list of ways, but src/ declares no such hook"
    "6 hook(s) differ from the README's list of ways")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "not named: ${expected}")
  endif()
endforeach()
