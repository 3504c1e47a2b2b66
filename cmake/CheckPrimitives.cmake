# cmake -DBUILD=<build dir> -DSOURCE=<source tree> [-DOBJDUMP=<objdump>] [-DREADELF=<readelf>] [-DNM=<nm>]
#       -P CheckPrimitives.cmake
#
# A file that the program reaches by its name goes through the walk (foundation/walk.h), which
# judges every symbolic link on the way by who can have put it there; a caller that opens, makes,
# removes, renames or examines a file by name itself goes around that judgement. The check names
# every call in the program's code of the file system's primitives that take a name (open, openat,
# fopen, stat, lstat, access, opendir, mkdir, rename, unlink, symlink, readlink, realpath, chdir,
# dlopen and their kin, the C++ library's file streams and file system, and those of GLib, GTK and
# cairo that take a file's name) outside the few files listed below, each with its reason.
#
# It judges what the compiler made, not how the source spells it: the relocations of the objects of
# the program's archives and of its own objects (the targets whose files the build puts under src/,
# as the configuration listed them in BrenikTargets.cmake), so that a macro, a wrapper of the C
# library (open64, __open_2, __xstat) or a pointer to the function is caught as a call is. Each call
# is named on one line as the file and line where it is written and the function called
# ("src/project/report.cpp:12: fopen"); a function whose address is taken outside code is named by
# its object's source. The check needs the debugging information of a build with -g
# (RelWithDebInfo, Debug), and fails when there is any such call, or when something of the build is
# missing.
cmake_policy(VERSION 3.25)
if(NOT BUILD OR NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build dir> -DSOURCE=<source tree> -P CheckPrimitives.cmake")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
if(NOT EXISTS ${BUILD}/BrenikTargets.cmake)
  message(FATAL_ERROR "${BUILD}/BrenikTargets.cmake is missing: configure the build with the tree's CMakeLists.txt")
endif()
include(${BUILD}/BrenikTargets.cmake)
foreach(tool OBJDUMP READELF NM)
  if(NOT ${tool})
    string(TOLOWER ${tool} name)
    find_program(${tool} ${name})
  endif()
  if(NOT ${tool})
    message(FATAL_ERROR "the check needs binutils' ${name}")
  endif()
endforeach()
find_program(AWK NAMES awk mawk gawk)
if(NOT AWK)
  message(FATAL_ERROR "the check needs awk")
endif()

# ---- the files that may call the primitives, each with its reason --------------------------------
# Paths below src/, each alone (any primitive) or followed by ": " and the only primitives it may
# call. Keep the list short: every other file reaches a file by name through the walk.
set(allowed
  # The walk itself: it opens each folder and entry of a path one name at a time, judges each link
  # by who can have put it there, and saves, opens and removes files in the folder it reached.
  "foundation/walk.cpp"
  # The whole-file saves (ReplaceFile, CreateWholeFile and the sets of saves with their journal):
  # a save follows a link only as the walk's rule lets it (FollowSavedLinks), writes its temporary
  # file beside the file that it replaces and renames it into place; the saves of a file that the
  # user names outside a data source reach it by the walk first (ReplaceReachedFile,
  # OpenReachedForWriting) and name it through a descriptor of its folder.
  "foundation/wholefile.cpp"
  # Reading, examining, making and removing a file that the walk reached, by the calls on a
  # descriptor of the folder it reached (openat, fstatat, mkdirat, unlinkat).
  "foundation/reach.cpp"
  # Who may write to a folder: reads the ACL of a folder that the walk holds open, by its
  # descriptor's name in /proc.
  "foundation/writers.cpp"
  # The operating system's layer under every part: the Dos calls that open, lock and examine the
  # data source's files, which every caller names by a path that the data source's own code made.
  "platform/os/dosfile.cpp"
  # The data source's own store: files with byte-range locks, the record database, its recovery,
  # its ids and counter, the project records and the local object stores, in the data source's
  # directory, which its permissions guard (the README's team set-up); their names are the data
  # source's own, never a name that the user typed.
  "foundation/file.cpp"
  "repository/orsaconn.cpp"
  "repository/orsacheck.cpp"
  "repository/orsaids.cpp"
  "repository/orsarecover.cpp"
  "repository/orsadb.cpp"
  "repository/dbmngr.cpp"
  "repository/lcldb.cpp"
  "repository/prjdb.cpp"
  "repository/strmcntr.cpp"
  # The data source as this program opened it: its folders and database files, held by descriptors
  # that only name them, and looked at again by the same paths before every write; and the session
  # files in its database directory, listed to find a live session without a mark.
  "repository/dsident.cpp: open stat lstat"
  "repository/orsarsrv.cpp: opendir"
  # The toolkit, below the foundation, cannot call the walk: it enters a directory through the
  # opener that the program gives it (the walk's ReachedFolderToEnter), by its path only in a
  # program without one (the toolkit's own tests); and it lists the entries of the current
  # directory by name, reading no file.
  "platform/toolkit/fsys.cpp: chdir opendir stat"
  # The print driver's spool file, which the display driver makes anew in the system's temporary
  # folder (sticky: no other account can put anything at its name) and sends and removes by that
  # name; and, in a program without the file opener that the program gives (the toolkit's own
  # tests), the file that the test names.
  "platform/toolkit/draw/print.cpp: remove"
  "platform/toolkit/draw/canvas.cpp: cairo_pdf_surface_create"
  "platform/gtk/gtkprint.cpp: g_file_open_tmp gtk_print_job_set_source_file"
  # The test drive's pictures of a window and the GTK tests' probe (its state file, its
  # screenshots, and the file whose being there holds the making of a dialog), named by the tests
  # (BRENIK_GTK_PROBE, BRENIK_GTK_HOLD): the program touches them only when a test asks for them.
  "platform/toolkit/draw/canvas.cpp: cairo_surface_write_to_png cairo_image_surface_create_from_png"
  "platform/gtk/gtkprobe.cpp: g_file_set_contents rename cairo_surface_write_to_png g_file_test"
)

# ---- the primitives ------------------------------------------------------------------------------
# The C library's calls that take a file's name (with the names that its headers give them:
# large-file, fortified and older stat variants), and those of the libraries above it.
set(primitives
  open open64 __open_2 __open64_2 openat openat64 __openat_2 __openat64_2 creat creat64
  fopen fopen64 freopen freopen64
  stat stat64 lstat lstat64 fstatat fstatat64 newfstatat statx __xstat __xstat64 __lxstat __lxstat64
  __fxstatat __fxstatat64 statvfs statvfs64 statfs statfs64 pathconf
  access faccessat faccessat2 euidaccess eaccess
  opendir scandir scandir64 scandirat glob glob64 nftw nftw64 ftw ftw64
  mkdir mkdirat mkfifo mkfifoat mknod mknodat __xmknod __xmknodat
  rename renameat renameat2 unlink unlinkat remove rmdir link linkat symlink symlinkat
  readlink readlinkat __readlink_chk __readlinkat_chk realpath __realpath_chk canonicalize_file_name
  chdir chroot chmod fchmodat chown lchown fchownat truncate truncate64 utime utimes lutimes utimensat futimesat
  getxattr lgetxattr setxattr lsetxattr listxattr llistxattr removexattr lremovexattr
  mkstemp mkstemp64 mkstemps mkostemp mkostemps mkdtemp tmpnam tempnam
  name_to_handle_at open_by_handle_at inotify_add_watch fanotify_mark mount umount umount2 syscall
  dlopen dlmopen execv execve execvp execvpe execl execle execlp posix_spawn posix_spawnp popen system
  g_open g_creat g_fopen g_freopen g_stat g_lstat g_access g_mkdir g_mkdir_with_parents g_rename g_unlink
  g_remove g_rmdir g_chdir g_chmod g_utime g_file_get_contents g_file_set_contents g_file_set_contents_full
  g_file_test g_file_read_link g_file_open_tmp g_mkstemp g_mkstemp_full g_mkdtemp g_mkdtemp_full g_dir_open
  g_dir_make_tmp g_file_new_for_path g_file_new_for_uri g_file_new_for_commandline_arg g_file_new_tmp
  g_file_parse_name g_spawn_async g_spawn_async_with_pipes g_spawn_async_with_fds g_spawn_sync
  g_spawn_command_line_sync g_spawn_command_line_async g_key_file_load_from_file g_key_file_load_from_dirs
  g_key_file_load_from_data_dirs g_key_file_save_to_file g_mapped_file_new g_io_channel_new_file g_module_open
  gdk_pixbuf_new_from_file gdk_pixbuf_new_from_file_at_size gdk_pixbuf_new_from_file_at_scale gdk_pixbuf_save
  gdk_pixbuf_savev gtk_image_new_from_file gtk_image_set_from_file gtk_css_provider_load_from_path
  gtk_builder_add_from_file gtk_window_set_icon_from_file gtk_window_set_default_icon_from_file
  gtk_print_settings_new_from_file gtk_print_settings_to_file gtk_page_setup_new_from_file gtk_page_setup_to_file
  gtk_print_job_set_source_file gtk_print_operation_set_export_filename
  cairo_pdf_surface_create cairo_ps_surface_create cairo_svg_surface_create cairo_image_surface_create_from_png
  cairo_surface_write_to_png FcConfigAppFontAddFile FcConfigAppFontAddDir
  sqlite3_open sqlite3_open16 sqlite3_open_v2
)
list(JOIN primitives "|" names)
# The C++ library's file streams and file system, as the demangler names them (no backslash: awk
# reads the pattern as a string first). A path's own operations touch no file.
set(pattern "^(${names})$|^std::filesystem::|^std::basic_filebuf<.*>::open[(]|^std::basic_[io]?fstream<.*>::(open|basic_[io]?fstream)[(]")
set(harmless "^std::filesystem::(__cxx11::)?path[:(]|^std::filesystem::(__cxx11::)?path::|^std::filesystem::(__cxx11::)?operator")

# ---- what the build made of src/ -------------------------------------------------------------------
# The parts' own archives (brenik_<part>) and the objects that src/ builds into the programs that
# stand at the top (the program's main.cpp): each object is judged when its source lies in src/.
set(files "")
set(missing "")
foreach(t IN LISTS BRENIK_PART_TARGET_LIST)
  set(part "${BRENIK_TARGET_PART_${t}}")
  if(BRENIK_TARGET_TYPE_${t} STREQUAL "STATIC_LIBRARY" AND t STREQUAL "brenik_${part}")
    set(these "${BRENIK_TARGET_FILE_${t}}")
  elseif(BRENIK_TARGET_TYPE_${t} STREQUAL "EXECUTABLE" AND part STREQUAL "program")
    # Only the objects that src/ builds (the build mirrors the tree): not a test program's.
    set(these "${BRENIK_TARGET_OBJECTS_${t}}")
    list(FILTER these INCLUDE REGEX "^${BUILD}/src/")
  else()
    continue()
  endif()
  foreach(f IN LISTS these)
    list(APPEND files "${f}")
    if(NOT EXISTS "${f}")
      list(APPEND missing "${f}")
    endif()
  endforeach()
endforeach()
if(missing)
  list(LENGTH missing n)
  list(GET missing 0 first)
  message(FATAL_ERROR "${n} file(s) of the build are not there (${first} first): build every target first "
                      "(cmake --build ${BUILD})")
endif()
if(NOT files)
  message(FATAL_ERROR "the build lists no archive of a part (BrenikTargets.cmake)")
endif()

# A source's path as the check shows it: from the tree's top, else whole.
function(shown path out)
  file(RELATIVE_PATH rel "${SOURCE}" "${path}")
  if(rel MATCHES "^\\.\\./")
    set(rel "${path}")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Whether the source at path (as shown) may call the primitive sym (bare, without its arguments).
function(is_allowed path sym out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(a IN LISTS allowed)
    if(a MATCHES "^([^:]*): (.*)$")
      string(REPLACE " " ";" only "${CMAKE_MATCH_2}")
      if(path STREQUAL "src/${CMAKE_MATCH_1}" AND sym IN_LIST only)
        set(${out} TRUE PARENT_SCOPE)
      endif()
    elseif(path STREQUAL "src/${a}")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(faults "")
set(fi 0)
foreach(f IN LISTS files)
  math(EXPR fi "${fi} + 1")
  # Each object's source (its compile unit), by the object's name within the archive ("File:
  # <archive>(<object>)" begins each; an object file alone has one unit and no such line).
  execute_process(COMMAND ${READELF} --debug-dump=info --dwarf-depth=1 ${f}
                  OUTPUT_VARIABLE info ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${f}")
  endif()
  string(REPLACE ";" "" info "${info}")
  string(REPLACE "\n" ";" info "${info}")
  set(member "${f}")
  set(members "")
  set(name "")
  foreach(line IN LISTS info)
    if(line MATCHES "^File: .*[(]([^()]*)[)]$")
      set(member "${CMAKE_MATCH_1}")
      if(member IN_LIST members)
        message(FATAL_ERROR "${f} holds two objects named ${member}: the check cannot tell them apart")
      endif()
      list(APPEND members "${member}")
      set(name "")
    # "DW_AT_name : (indirect line string, offset: 0x2a): /path", or the name right after the colon.
    elseif(line MATCHES "DW_AT_(name|comp_dir)[ \t]+: (\\([^)]*\\): )?(.*)$")
      if(CMAKE_MATCH_1 STREQUAL "name" AND name STREQUAL "")
        set(name "${CMAKE_MATCH_3}")
      elseif(CMAKE_MATCH_1 STREQUAL "comp_dir" AND NOT DEFINED unit_${fi}_${member})
        if(NOT IS_ABSOLUTE "${name}")
          set(name "${CMAKE_MATCH_3}/${name}")
        endif()
        get_filename_component(name "${name}" ABSOLUTE)
        set(unit_${fi}_${member} "${name}")
      endif()
    endif()
  endforeach()

  # The calls, with the line of each: the relocations of the disassembled code that name a primitive,
  # after the last line of source that objdump gave before them; where that line is in a header
  # outside the tree (the C++ library's stream, inlined), the first line of the tree that the code
  # was inlined into. "M <object>" begins each object.
  set(program [==[
/:[ \t]+file format / { sub(/:[ \t]+file format.*/, ""); print "M " $0; loc = ""; next }
/^\// { loc = $0; sub(/ [(].*$/, "", loc); intree = index(loc, tree) == 1; next }
/^inlined by \// {
  if (!intree) { l = $0; sub(/^inlined by /, "", l); sub(/ [(].*$/, "", l); if (index(l, tree) == 1) { loc = l; intree = 1 } }
  next
}
/^[ \t]+[0-9a-f]+: R_[A-Z0-9_]+[ \t]/ {
  sym = $0; sub(/^[ \t]+[0-9a-f]+: R_[A-Z0-9_]+[ \t]+/, "", sym); sub(/[-+]0x[0-9a-f]+$/, "", sym)
  if (sym ~ pattern) print "C " loc "\t" sym
}
]==])
  execute_process(COMMAND ${OBJDUMP} -dlr -C --inlines --no-show-raw-insn ${f}
                  COMMAND ${AWK} -v "pattern=${pattern}" -v "tree=${SOURCE}/" "${program}"
                  OUTPUT_VARIABLE calls ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${f}: ${error}")
  endif()
  # Every reference, also one outside code (a pointer in a table): by object.
  execute_process(COMMAND ${NM} -A -u -C ${f} OUTPUT_VARIABLE refs ERROR_QUIET)
  string(REPLACE ";" "" calls "${calls}")
  string(REPLACE "\n" ";" calls "${calls}")
  string(REPLACE ";" "" refs "${refs}")
  string(REPLACE "\n" ";" refs "${refs}")

  set(member "")
  set(called "")
  foreach(line IN LISTS calls)
    if(line MATCHES "^M (.*)$")
      set(member "${CMAKE_MATCH_1}")
      set(unit "${unit_${fi}_${member}}")
      set(judged TRUE)
      if(unit STREQUAL "")
        set(shown_unit "${f}(${member})")
      else()
        shown("${unit}" shown_unit)
        if(NOT shown_unit MATCHES "^src/")
          set(judged FALSE)
        endif()
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^C ([^\t]*)\t(.*)$" OR NOT judged)
      continue()
    endif()
    set(loc "${CMAKE_MATCH_1}")
    set(sym "${CMAKE_MATCH_2}")
    if(unit STREQUAL "")
      message(FATAL_ERROR "${shown_unit} calls ${sym} and has no debugging information: the check needs a build "
                          "with -g (RelWithDebInfo or Debug)")
    endif()
    if(sym MATCHES "${harmless}")
      continue()
    endif()
    string(REGEX REPLACE "\\(.*" "" bare "${sym}")
    list(APPEND called "${member}|${bare}")
    is_allowed("${shown_unit}" "${bare}" ok)
    if(ok)
      continue()
    endif()
    if(loc STREQUAL "")
      set(where "${shown_unit}")
    else()
      string(REGEX REPLACE ":([0-9]+)$" "" locfile "${loc}")
      string(REGEX MATCH "[0-9]+$" locline "${loc}")
      shown("${locfile}" locfile)
      set(where "${locfile}:${locline}")
      if(NOT locfile STREQUAL shown_unit)
        set(where "${where} (in ${shown_unit})")
      endif()
    endif()
    list(APPEND faults "${where}: ${bare}")
  endforeach()

  # A reference that no call of the code made: a function's address taken in data.
  foreach(line IN LISTS refs)
    if(NOT line MATCHES "^(.*):[ \t]+U (.*)$")
      continue()
    endif()
    set(sym "${CMAKE_MATCH_2}")
    string(REGEX MATCH "([^:]*)$" member "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\\(.*" "" bare "${sym}")
    if(NOT sym MATCHES "${pattern}" OR sym MATCHES "${harmless}")
      continue()
    endif()
    if(NOT DEFINED unit_${fi}_${member})
      set(member "${f}")
    endif()
    set(u "${unit_${fi}_${member}}")
    if(u STREQUAL "")
      message(FATAL_ERROR "${f}(${member}) needs ${sym} and has no debugging information: the check needs a build "
                          "with -g (RelWithDebInfo or Debug)")
    endif()
    shown("${u}" u)
    is_allowed("${u}" "${bare}" ok)
    if(NOT u MATCHES "^src/")
      set(ok TRUE)
    endif()
    if(NOT ok AND NOT "${member}|${bare}" IN_LIST called)
      list(APPEND faults "${u}: ${bare} (its address taken)")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES faults)
list(SORT faults)
foreach(fault IN LISTS faults)
  message("${fault}")
endforeach()
list(LENGTH faults n)
if(n GREATER 0)
  message(FATAL_ERROR "${n} call(s) of the file system's primitives outside the walk (cmake/CheckPrimitives.cmake "
                      "lists the files that may call them, each with its reason): reach the file through the walk "
                      "(foundation/walk.h)")
endif()
