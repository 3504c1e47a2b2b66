# cmake -DFIXTURE=<the small tree> -DCMAKE_DIR=<the tree's cmake/> -DWORK=<a scratch folder>
#       -DCHECK=<CheckPrimitives.cmake> -DNINJA=<ninja> -DCXX=<compiler> -P primitives_outside_the_walk.cmake
#
# Builds a copy of the small tree with the tree's own cmake/ (in the build type that BUILD_TYPE
# names, with CODE_OPTIONS and LINK_OPTIONS) and runs the primitive check on it: the check must fail
# and name each call outside the walk on a line of its own, with the file and line where it is
# written (a call of a function that a file of the list gives among them, one that the list names
# and one that it does not, whatever string it takes the name in, and one that answers a
# primitive's address), and each object whose debugging information it cannot read, and nothing of
# the walk's, of the saves' or of the operating system's layer, nor an object that holds a thread's
# own variable; and that its last words say what it found, also once it reads every object.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/build_tree.cmake)
copy_and_build_tree(${FIXTURE} ${CMAKE_DIR} ${WORK} PLANT_UNREADABLE src/project)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DSOURCE=${WORK}/tree -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a build that calls the file system's primitives outside the walk")
endif()
# The ways that name no file to open, each where its file writes it.
set(ways dlsym wordexp fts_open execveat g_file_new_build_filename g_file_new_for_commandline_arg_and_cwd
         g_vfs_get_file_for_path g_subprocess_new gtk_show_uri_on_window gtk_builder_new_from_file gtk_accel_map_save
         gdk_pixbuf_get_file_info gtk_print_settings_load_file "\"output-uri\"" gtk_file_chooser_set_current_folder
         gtk_file_chooser_set_current_folder_uri gtk_file_chooser_set_current_folder_file
         gtk_file_chooser_add_shortcut_folder gtk_file_chooser_add_shortcut_folder_uri g_file_replace_contents
         g_file_make_directory g_bookmark_file_to_file g_app_info_launch_uris g_subprocess_launcher_set_cwd
         gtk_ui_manager_add_ui_from_file gtk_link_button_new cairo_script_create FcConfigParseAndLoad shm_open
         posix_spawn_file_actions_addopen g_icon_new_for_string gtk_image_new_from_gicon
         gtk_css_provider_load_from_data)
file(STRINGS ${FIXTURE}/src/console/zzways.cpp lines)
set(planted "")
foreach(way IN LISTS ways)
  set(at 0)
  set(found "")
  foreach(line IN LISTS lines)
    math(EXPR at "${at} + 1")
    string(FIND "${line}" "return ${way}(" call)
    string(FIND "${line}" "{ ${way}(" bare)
    string(FIND "${line}" ", ${way}," literal)
    if(NOT call LESS 0 OR NOT bare LESS 0 OR NOT literal LESS 0)
      set(found "src/console/zzways.cpp:${at}: ${way}")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "the fixture plants no ${way}")
  endif()
  list(APPEND planted "${found}")
endforeach()
list(LENGTH planted ways_planted)
math(EXPR all "${ways_planted} + 13")
foreach(expected IN LISTS planted ITEMS
    # A plain call.
    "src/project/report.cpp:6: fopen"
    # A call spelled through a macro.
    "src/project/spelled.cpp:13: readlink"
    # A function's address kept in a table.
    "src/project/spelled.cpp:17: stat (its address taken)"
    # An inline function of a header, named where the call is written and by the file that uses it.
    "src/foundation/gone.h:7 (in src/diagrams/tidy.cpp): unlink"
    # A function of a file that may write by name, which names what it is given: a primitive to the
    # caller that gives it the name, whether the list names it or not.
    "src/foundation/config.cpp:8: ReplaceFile"
    "src/foundation/config.cpp:9: CopyWholeFile"
    # Saves that take the name in a string that they may write and in the project's string, and a
    # function of the saves that answers a primitive's address, called from another part.
    "src/project/keep.cpp:14: KeepWholeFile"
    "src/project/keep.cpp:15: MoveWholeFile"
    "src/project/keep.cpp:16: PlainOpener"
    # A save that takes its names in a container of the C++ library's strings.
    "src/project/drop.cpp:8: RemoveWholeFiles")
  string(FIND "\n${out}" "\n${expected}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "not named on a line of its own: ${expected}")
  endif()
endforeach()
# The C++ library's file stream: its constructor, or the opening of its buffer where the compiler
# made the constructor's code inline.
if(NOT "\n${out}" MATCHES "\nsrc/shapes/stream\\.cpp:7: std::basic_(filebuf<char, std::char_traits<char> >::open|ifstream<char, std::char_traits<char> >::basic_ifstream)\n")
  message(SEND_ERROR "not named on a line of its own: the file stream's opening at src/shapes/stream.cpp:7")
endif()
# The objects whose debugging information the check cannot read, each named at the start of a line
# with why and what to do; not those that hold a thread's own variable (keep.cpp, wholefile.cpp).
foreach(expected IN ITEMS
    "${WORK}/build/libbrenik_project.a(zzbare.cpp.o): has no debugging information, which the build gives the parts in every build type (brenik_debug_information): compile it with -g, unstripped"
    "${WORK}/build/libbrenik_project.a(zzunread.cpp.o): readelf cannot read its debugging information (Unrecognized form: 0x7f): it holds what this readelf does not know")
  string(FIND "\n${out}" "\n${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "not named at the start of a line: ${expected}")
  endif()
endforeach()
# The last words say what the run found: calls and objects that the check cannot read; and, once the
# tree holds no such object, calls alone.
set(calls "calls of the file system's primitives outside the walk (cmake/CheckPrimitives.cmake lists the files that may call them, each with its reason): reach the file through the walk (foundation/walk.h)")
string(REGEX REPLACE "[ \t\n]+" " " words "${out}")
string(FIND "${words}" "${all} fault(s): ${calls}; and objects whose debugging information the check cannot read" at)
if(at LESS 0)
  message(SEND_ERROR "not counted, or not told what was found: ${all} fault(s)")
endif()
file(REMOVE ${WORK}/tree/src/project/zzbare.cpp ${WORK}/tree/src/project/zzunread.cpp)
build_tree(${WORK}/tree ${WORK}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DSOURCE=${WORK}/tree -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \t\n]+" " " words "${out}")
math(EXPR read_all "${all} - 2")
string(FIND "${words}" "${read_all} fault(s): ${calls} " at)
string(FIND "${words}" "debugging information" unread)
if(rc EQUAL 0 OR at LESS 0 OR NOT unread LESS 0)
  message("${out}")
  message(SEND_ERROR "a run that read every object does not end with its ${read_all} calls alone")
endif()
foreach(lawful IN ITEMS "walk.cpp" "dosfile.cpp" "wholefile.cpp" "fstat" "std::filesystem" "g_vfs_get_default"
                        "g_file_get_path" "ReplaceReachedFile" "keep.cpp.o" "dvstring" "CStr")
  string(FIND "${out}" "${lawful}" at)
  if(NOT at LESS 0)
    message(SEND_ERROR "named, though lawful: ${lawful}")
  endif()
endforeach()
