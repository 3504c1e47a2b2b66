# cmake -DBUILD=<build dir> -DSOURCE=<source tree> [-DOBJDUMP=<objdump>] [-DREADELF=<readelf>] [-DNM=<nm>]
#       [-DAR=<ar>] -P CheckPrimitives.cmake   (GNU binutils' tools, whatever the compiler)
#
# A file that the program reaches by its name goes through the walk (foundation/walk.h), which
# judges every symbolic link on the way by who can have put it there; a caller that opens, makes,
# removes, renames or examines a file by name itself goes around that judgement. The check names
# every call in the program's code of the file system's primitives that take a name (open, openat,
# fopen, stat, lstat, access, opendir, mkdir, rename, unlink, symlink, readlink, realpath, chdir,
# dlopen and their kin, the C++ library's file streams and file system, GIO's file operations, and
# those of GLib, GTK and cairo that take a file's name or start a program) that a file does not list
# below with its reason. A file listed may call only the primitives listed with it. Every function
# that a file listed exports (but for the walk's own), that takes a name and reaches a file by it
# (ReplaceFile, DosOpen, DVFile::SetName, xvt_fsys_set_dir), counts as a primitive for every other
# file: the check finds them in what the build made (CheckPrimitivesGiven.awk), so that a new one is
# judged as the others are, and lists only those that are no primitive, with their reasons.
#
# It judges what the compiler made, not how the source spells it: the relocations of the objects of
# the program's archives and of its own objects (the targets whose files the build puts under src/,
# as the configuration listed them in BrenikTargets.cmake), so that a macro, a wrapper of the C
# library (open64, __open_2, __xstat), a pointer to the function and a literal that names a file
# setting (GTK's "output-uri") are caught as a call is. Each call is named on one line as the file
# and line where it is written and the function called ("src/project/report.cpp:12: fopen"); a
# function whose address is taken outside code (but in a table of virtual functions) is named where
# the variable that holds it is defined (DeclPlace.awk), by its object's source where the debugging
# information does not tell. The last line counts what the check named and says what of it the run
# found. The check reads the debugging information that the build gives the parts in
# every build type (cmake/Brenik.cmake), each object alone (BuildReading.cmake), whichever compiler
# wrote it; it fails when there is any such call, when something of the build is missing, and
# naming each object whose debugging information it cannot read.
#
# What it cannot see: what a library does in its own code (the Save box's Create Folder, which GTK
# makes by the name that the user types; GTK's print to a file, which writes the output URI when a
# job goes to its file printer: gtk_print_job_send counts for that), a system call made without the
# C library's functions (inline assembly), a primitive reached through a pointer that a library
# hands out, and a call through a table of virtual functions.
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
include(${CMAKE_CURRENT_LIST_DIR}/BuildReading.cmake)
brenik_binutils(OBJDUMP READELF NM AR)
find_program(AWK NAMES awk mawk gawk)
if(NOT AWK)
  message(FATAL_ERROR "the check needs awk")
endif()

# ---- the files that may call the primitives, each with its reason ---------------------------------
# Paths below src/, each followed by ": " and the only primitives it may call. Keep the list short:
# every other file reaches a file by name through the walk.
set(allowed
  # The walk itself: it opens each folder and entry of a path one name at a time, judges each link
  # by who can have put it there and reads where it leads.
  "foundation/walk.cpp: open openat lstat readlink readlinkat"
  # Reading, examining, making and removing a file that the walk reached, by the calls on a
  # descriptor of the folder it reached.
  "foundation/reach.cpp: openat fstatat faccessat mkdirat unlinkat readlinkat"
  # Who may write to a folder: reads the ACL of a folder that the walk holds open, by its
  # descriptor's name in /proc.
  "foundation/writers.cpp: getxattr"
  # The whole-file saves (ReplaceFile, CreateWholeFile and the sets of saves with their journal):
  # a save follows a link only as the walk's rule lets it (FollowSavedLinks), writes its temporary
  # file beside the file that it replaces, renames it into place and removes the temporaries that
  # saves killed midway left beside it; the saves of a file reached by a name outside a data source
  # reach it by the walk first (ReplaceReachedFile, OpenReachedForWriting) and name it through a
  # descriptor of its folder.
  "foundation/wholefile.cpp: open openat access stat lstat readlink rename link unlink OpenPlainFile"
  # The operating system's layer under every part: the Dos calls that open, lock and examine the
  # data source's files, which every caller names by a path that the data source's own code made,
  # and the system's own tables of the processes and their locks (/proc).
  "platform/os/dosfile.cpp: open lstat opendir openat fstatat"
  # The data source's own store: files with byte-range locks, the record database, its recovery,
  # its ids and counter, the project records and the local object stores, in the data source's
  # directory, which its permissions guard (the README's team set-up); their names are the data
  # source's own, never a name that the user typed. Its files call each other's functions that
  # reach them by those names (the sessions, the checked records, the counter, the ids in use that
  # the stores' files hold, the folders and files that the data source's identity holds).
  "foundation/file.cpp: open access lstat remove DosOpen SharedFileMode"
  "repository/dbmngr.cpp: stat DVDataSourceIdentity::HoldFolder"
  "repository/orsaconn.cpp: access lstat opendir OpenPlainFile RemoveIfLeftOver DVFile::SetName
                           DVORSAConnection::OpenChecked DVORSAConnection::HeldByLine DVORSAConnection::SessionAlive
                           DVStreamCounter::Init DVORSAConnection::IdsInUse"
  "repository/orsacheck.cpp: opendir lstat DVORSAConnection::ReadDataFileWhole orsa::CounterFileValue DVStreamCounter::Peek
                            DVLclDBData::HighestSessionInFile"
  "repository/orsaids.cpp: open openat fstatat DVLclDBData::HighestSessionInFile"
  "repository/orsaread.cpp: OpenPlainFile"
  "repository/orsarecover.cpp: open openat lstat opendir mkdirat renameat2 unlink ReplaceFile CreateWholeFile
                              DVORSAConnection::SessionAlive DVORSAConnection::SessionHolder DVORSAConnection::HeldByLine
                              DVORSAConnection::LiveSession DVORSAConnection::ReadRecordsWhole DVStreamCounter::Recount
                              DVDataSourceIdentity::HoldFile DVLclDBData::HighestSessionInFile
                              DVORSAConnection::RecoveredVersion"
  "repository/orsadb.cpp: access DVFile::SetName DVORSAConnection::OpenChecked DVDataSourceIdentity::HoldFolder
                          DVDataSourceIdentity::HoldFile"
  "repository/lclfile.cpp: lstat CommitReplaceSet RecoverReplaceSet RemoveLeftoverTemporaries DVFile::SetName
                          DVPrjData::StoreIdsInDoc"
  "repository/prjdb.cpp: lstat DVApp::ReadFileHeader DVFile::SetName"
  "repository/strmcntr.cpp: stat CreateWholeFile SharedFileMode DVFile::SetName"
  # The data source as this program opened it: its folders and database files, held by descriptors
  # that only name them, and looked at again by the same paths before every write; and the session
  # files in its database directory, listed to find a live session without a mark, and asked who
  # holds their locks.
  "repository/dsident.cpp: open stat lstat"
  "repository/orsarsrv.cpp: opendir DosFindLockedAt DosLockHolderAt"
  # A document's file in a data source, which the data source's own code names: written whole
  # (DVWriteFileSafely) and read by its name; a document of the user's own is reached by the walk
  # (DVWriteUsersFileSafely, and a DVFile set to be reached for reading). The console's documents
  # are such documents too.
  "framework/document.cpp: ReplaceFile DVFile::SetName"
  "framework/appldoc.cpp: DVFile::SetName"
  "console/appcnsol.cpp: DVWriteDocumentFileSafely"
  # Generate Code: every file, temporary file and backup is named through a descriptor of the folder
  # that the walk entered ("/proc/self/fd/<n>/Bank.h"), so that a save never walks the path again.
  "project/bchgen_files.cpp: CreateWholeFile"
  "project/bchfile.cpp: DVWriteFileSafely"
  # The toolkit, below the foundation, cannot call the walk: it enters a directory through the
  # opener that the program gives it (the walk's ReachedFolderToEnter), by its path only in a
  # program without one (the toolkit's own tests); and it lists the entries of the current
  # directory by name, reading no file.
  "platform/toolkit/fsys.cpp: chdir opendir stat"
  # The print driver's spool file, which the display driver makes anew in the system's temporary
  # folder (sticky: no other account can put anything at its name) and sends and removes by that
  # name; and, in a program without the file opener that the program gives (the toolkit's own
  # tests), the file that the test names. The print dialog (which the display driver's responder
  # asks with) shows the file that the user printed to last, for the user to choose again; the
  # program writes the file that the user chose through the opener, by the walk.
  "platform/toolkit/draw/print.cpp: remove XvtCanvas::CreatePdfFile"
  "platform/toolkit/draw/canvas.cpp: cairo_pdf_surface_create"
  "platform/gtk/gtkprint.cpp: g_file_open_tmp gtk_print_job_set_source_file gtk_print_job_send \"output-uri\""
  "platform/gtk/gtkdrv.cpp: xvtp_gtk_printed"
  # The display driver's style sheet, which keeps dialog controls at their templates' sizes: text
  # of the program's own that imports no file.
  "platform/gtk/gtkdrv.cpp: gtk_css_provider_load_from_data"
  "platform/gtk/gtkask.cpp: xvtp_gtk_print_dialog"
  # The file chooser starts in the folder of the question, which the program entered by the walk
  # and names whole; it only lists the folder, and the file chosen is reached by the walk.
  "platform/gtk/gtkask.cpp: gtk_file_chooser_set_current_folder"
  # The test drive's pictures of a window and the GTK tests' probe (its state file, its
  # screenshots, and the file whose being there holds the making of a dialog), named by the tests
  # (BRENIK_GTK_PROBE, BRENIK_GTK_HOLD): the program touches them only when a test asks for them.
  "platform/toolkit/draw/canvas.cpp: cairo_surface_write_to_png cairo_image_surface_create_from_png"
  "platform/toolkit/draw/dwin.cpp: XvtCanvas::WritePng"
  "platform/gtk/gtkprobe.cpp: g_file_set_contents rename cairo_surface_write_to_png g_file_test"
)

# The walk itself: what these files export is the way every other file reaches a file by its name.
set(walk foundation/walk.cpp foundation/reach.cpp foundation/writers.cpp)

# Every other function that a file above exports, that takes a name and reaches a file by it (a
# primitive, or such a function of another file), counts as a primitive for every file but its own
# (CheckPrimitivesGiven.awk), but for these, each with its reason: they reach their file through
# the walk, or the name that they take is no file's.
set(exempt
  # The saves of a file that the walk reached: they walk the name first (ReachFile, ReachOwnFile) and
  # write by the descriptor of the folder that the walk holds.
  "foundation/wholefile.cpp: ReplaceReachedFile ReplaceOwnFile OpenReachedForWriting"
  # A document that the user opens (File Open, or Generate Code's file as text) is read by the walk
  # (ReadFileHeader for the user's file, DVFile's reached file).
  "framework/appldoc.cpp: DVApp::OpenDocumentFile DVApp::MakeDocumentForFile"
  # The toolkit enters a directory through the opener that the framework gives it (the walk's
  # ReachedFolderToEnter), by its name only in a program without one (the toolkit's own tests); it
  # lists the entries of the current directory by a type and a pattern, which name no file.
  "platform/toolkit/fsys.cpp: xvt_fsys_set_dir xvt_fsys_list_files"
  # A print window writes the file that the user chose through the opener that the framework gives
  # the toolkit (the walk's OpenPrintFile); its title names no file.
  "platform/toolkit/draw/print.cpp: xvt_print_create_win"
  # Generate Code enters the folder that it is given by the walk and names every file through the
  # descriptor of the folder that the walk entered.
  "project/bchgen_files.cpp: DVBchClsModel::GenerateCodeIn DVBchClsModel::MakeBackupsIn"
  # Generated code's text, which the file keeps to write at its path: text, no file's name.
  "project/bchfile.cpp: DVBchOutFile::Insert"
  # A Check In's note: the name is a category's, which the note holds, written into the data
  # source's own query file.
  "repository/orsaconn.cpp: DVORSAConnection::NoteCheckIn"
  "repository/prjrsrv.cpp: DVPrjData::TellCutCheckIn"
)

# The project's own strings, which give a name as the C++ library's strings and a pointer to
# characters do: a function that takes one (by value, by pointer or by any reference, or in a
# structure or a container) and reaches a file by it counts as a primitive as they do.
set(string_classes DVString DVStringArray)

# ---- the primitives ------------------------------------------------------------------------------
# Every call of the libraries that the program links that takes a file's name, a folder, a URI or a
# program and reaches it (opens, makes, removes, renames, examines or lists it, or starts it), by
# the names that their headers give them (large-file, fortified and older variants), each group as
# the README lists it. Calls that only make, take apart or compare names (g_build_filename,
# g_path_get_basename, g_filename_to_uri, dirname) reach nothing and are none.
set(primitives
  # The C library's files and folders by name, and their kin: temporary files, attributes, the
  # mount interface, and the names of shared memory, semaphores and message queues (files under
  # /dev/shm and /dev/mqueue), the system's accounting, login records and message catalogues.
  open open64 __open_2 __open64_2 openat openat64 __openat_2 __openat64_2 creat creat64
  fopen fopen64 freopen freopen64
  stat stat64 lstat lstat64 fstatat fstatat64 newfstatat statx __xstat __xstat64 __lxstat __lxstat64
  __fxstatat __fxstatat64 statvfs statvfs64 statfs statfs64 pathconf
  access faccessat faccessat2 euidaccess eaccess
  opendir scandir scandir64 scandirat scandirat64 glob glob64 nftw nftw64 ftw ftw64 fts_open fts64_open
  mkdir mkdirat mkfifo mkfifoat mknod mknodat __xmknod __xmknodat
  rename renameat renameat2 unlink unlinkat remove rmdir link linkat symlink symlinkat
  readlink readlinkat __readlink_chk __readlinkat_chk realpath __realpath_chk canonicalize_file_name
  chdir chroot chmod lchmod fchmodat chown lchown fchownat truncate truncate64 utime utimes lutimes utimensat
  futimesat revoke
  getxattr lgetxattr setxattr lsetxattr listxattr llistxattr removexattr lremovexattr
  mkstemp mkstemp64 mkstemps mkstemps64 mkostemp mkostemp64 mkostemps mkostemps64 mkdtemp mktemp tmpnam tmpnam_r
  tempnam
  name_to_handle_at open_by_handle_at inotify_add_watch fanotify_mark mount umount umount2 open_tree move_mount
  fspick mount_setattr fsconfig quotactl swapon swapoff acct syscall
  shm_open shm_unlink sem_open sem_unlink mq_open mq_unlink
  setmntent utmpname utmpxname updwtmp updwtmpx catopen bindtextdomain
  wordexp
  # Programs and shared objects started or loaded by name, and a function looked up by its name
  # (dlsym: a primitive had so is called with no reference to its name).
  execv execve execveat execvp execvpe execl execle execlp posix_spawn posix_spawnp
  posix_spawn_file_actions_addopen posix_spawn_file_actions_addchdir_np popen system
  dlopen dlmopen dlsym dlvsym
  # GLib's files, folders, programs and modules (GIO's g_file_ functions are matched below).
  g_open g_creat g_fopen g_freopen g_stat g_lstat g_access g_mkdir g_mkdir_with_parents g_rename g_unlink
  g_remove g_rmdir g_chdir g_chmod g_utime g_mkstemp g_mkstemp_full g_mkdtemp g_mkdtemp_full g_dir_open
  g_dir_make_tmp g_vfs_get_file_for_path g_vfs_get_file_for_uri g_vfs_parse_name
  g_key_file_load_from_file g_key_file_load_from_dirs g_key_file_load_from_data_dirs g_key_file_save_to_file
  g_bookmark_file_load_from_file g_bookmark_file_load_from_data_dirs g_bookmark_file_to_file
  g_mapped_file_new g_io_channel_new_file g_module_open g_module_open_full g_resource_load
  g_io_module_new g_io_modules_load_all_in_directory g_io_modules_load_all_in_directory_with_scope
  g_io_modules_scan_all_in_directory g_io_modules_scan_all_in_directory_with_scope
  g_settings_schema_source_new_from_directory g_content_type_set_mime_dirs g_find_program_in_path
  g_filename_completer_get_completions g_filename_completer_get_completion_suffix
  g_tls_certificate_new_from_file g_tls_certificate_new_from_file_with_password g_tls_certificate_new_from_files
  g_tls_certificate_list_new_from_file g_tls_file_database_new g_unix_mount_for
  g_unix_socket_address_new g_unix_socket_address_new_with_type
  g_subprocess_new g_subprocess_newv g_subprocess_launcher_spawn g_subprocess_launcher_spawnv
  g_subprocess_launcher_set_cwd g_subprocess_launcher_set_stdin_file_path g_subprocess_launcher_set_stdout_file_path
  g_subprocess_launcher_set_stderr_file_path
  g_spawn_async g_spawn_async_with_pipes g_spawn_async_with_fds g_spawn_async_with_pipes_and_fds g_spawn_sync
  g_spawn_command_line_sync g_spawn_command_line_async
  g_app_info_create_from_commandline g_app_info_launch g_app_info_launch_uris g_app_info_launch_uris_async
  g_app_info_launch_default_for_uri g_app_info_launch_default_for_uri_async g_desktop_app_info_new
  g_desktop_app_info_new_from_filename g_desktop_app_info_launch_action g_desktop_app_info_launch_uris_as_manager
  g_desktop_app_info_launch_uris_as_manager_with_fds
  # GTK's and GDK's: pictures, interface descriptions, styles, settings and key maps read or written
  # by name, the URIs that it shows (a link button's when it is clicked), its file chooser's folders
  # and files and its places' locations, and printing to a file. An icon made from a name
  # (g_icon_new_for_string: a file's path or URI makes the icon of that file) is a picture read by
  # that name where GTK shows or looks it up; a style sheet handed as text reads each file that it
  # imports by name (@import url(...)).
  gdk_pixbuf_new_from_file gdk_pixbuf_new_from_file_at_size gdk_pixbuf_new_from_file_at_scale gdk_pixbuf_save
  gdk_pixbuf_savev gdk_pixbuf_get_file_info gdk_pixbuf_get_file_info_async gdk_pixbuf_animation_new_from_file
  gdk_pixbuf_init_modules
  gtk_image_new_from_file gtk_image_set_from_file g_icon_new_for_string gtk_image_new_from_gicon
  gtk_image_set_from_gicon gtk_entry_set_icon_from_gicon gtk_icon_theme_lookup_by_gicon
  gtk_icon_theme_lookup_by_gicon_for_scale
  gtk_css_provider_load_from_path gtk_css_provider_load_from_file gtk_css_provider_load_from_data
  gtk_builder_add_from_file gtk_builder_new_from_file gtk_builder_add_objects_from_file gtk_ui_manager_add_ui_from_file
  gtk_window_set_icon_from_file gtk_window_set_default_icon_from_file gtk_status_icon_new_from_file
  gtk_status_icon_set_from_file gtk_icon_source_set_filename gtk_accel_map_load gtk_accel_map_save
  gtk_rc_parse gtk_rc_add_default_file gtk_rc_set_default_files gtk_rc_find_module_in_path gtk_rc_find_pixmap_in_path
  gtk_im_context_simple_add_compose_file
  gtk_icon_theme_set_search_path gtk_icon_theme_append_search_path gtk_icon_theme_prepend_search_path
  gtk_show_uri gtk_show_uri_on_window gtk_link_button_new gtk_link_button_new_with_label gtk_link_button_set_uri
  gtk_about_dialog_set_website gtk_recent_manager_add_item gtk_app_chooser_dialog_new
  gtk_print_settings_new_from_file gtk_print_settings_load_file gtk_print_settings_to_file
  gtk_page_setup_new_from_file gtk_page_setup_load_file gtk_page_setup_to_file
  gtk_print_job_set_source_file gtk_print_job_send gtk_print_operation_set_export_filename gtk_print_operation_run
  gtk_file_chooser_set_current_folder gtk_file_chooser_set_current_folder_uri
  gtk_file_chooser_set_current_folder_file gtk_file_chooser_add_shortcut_folder
  gtk_file_chooser_add_shortcut_folder_uri gtk_file_chooser_set_filename gtk_file_chooser_select_filename
  gtk_file_chooser_set_uri gtk_file_chooser_select_uri gtk_file_chooser_set_file gtk_file_chooser_select_file
  gtk_places_sidebar_set_location gtk_places_sidebar_add_shortcut
  # cairo's, Pango's and the fonts' files: surfaces written to a file or read from one, fonts and
  # font configurations loaded by name.
  cairo_pdf_surface_create cairo_ps_surface_create cairo_svg_surface_create cairo_script_create
  cairo_image_surface_create_from_png cairo_surface_write_to_png pango_layout_write_to_file
  FcConfigAppFontAddFile FcConfigAppFontAddDir FcConfigParseAndLoad FcConfigSetSysRoot FcFileScan FcDirScan
  FcDirSave FcDirCacheLoad FcDirCacheLoadFile FcDirCacheRead FcDirCacheUnlink FcDirCacheValid FcFileIsDir
  FT_New_Face FT_Attach_File hb_blob_create_from_file hb_blob_create_from_file_or_fail
  # SQLite's databases.
  sqlite3_open sqlite3_open16 sqlite3_open_v2
)
# The settings that name a file by a literal, given to a generic setter: GTK's printing to an output
# URI (GTK_PRINT_SETTINGS_OUTPUT_URI) and a print operation's file (its "export-filename"). A use of
# the literal in code counts as the call; it is named in quotes ("output-uri").
set(literals output-uri export-filename)

list(JOIN primitives "|" names)
list(JOIN literals "|" lnames)
# The C++ library's file streams (and the file that their buffer opens) and file system, as the
# demangler names them (no backslash: awk reads the pattern as a string first), and GIO's files: every g_file_ function reaches a file but
# for those that only make or compare names and those of an object that another one opened (a
# stream, an enumerator, an attribute); a path's own operations touch no file either.
set(base_pattern "^(${names})$|^std::filesystem::|^std::basic_filebuf<.*>::open[(]|^std::__basic_file<.*>::open[(]|^std::basic_[io]?fstream<.*>::(open|basic_[io]?fstream)[(]|^g_file_[a-z0-9_]+$")
set(harmless "^std::filesystem::(__cxx11::)?path[:(]|^std::filesystem::(__cxx11::)?path::|^std::filesystem::(__cxx11::)?operator|^g_file_(get_path|peek_path|get_uri|get_parse_name|get_basename|get_parent|get_child|get_child_for_display_name|resolve_relative_path|get_relative_path|has_prefix|has_parent|equal|hash|dup|is_native|has_uri_scheme|get_uri_scheme|get_type|error_quark|error_from_errno|monitor_cancel|monitor_is_cancelled|monitor_set_rate_limit|monitor_emit_event|monitor_get_type|(info|attribute|attribute_info_list|attribute_matcher|input_stream|output_stream|io_stream|enumerator|icon|descriptor_based)_[a-z0-9_]+)$")

# ---- what the build made of src/ -------------------------------------------------------------------
# Each object is judged when its source lies in src/.
include(${CMAKE_CURRENT_LIST_DIR}/BuiltParts.cmake)
brenik_built_parts(${BUILD} files parts)

# A source's path as the check shows it: from the tree's top, else whole.
function(shown path out)
  file(RELATIVE_PATH rel "${SOURCE}" "${path}")
  if(rel MATCHES "^\\.\\./")
    set(rel "${path}")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# An entry of the lists above, "<file>: <name> <name>...", over lines or not: its file and its names.
function(list_entry entry file_out names_out)
  string(REGEX REPLACE "[ \t\n]+" " " entry "${entry}")
  if(NOT entry MATCHES "^([^:]*): (.*)$")
    message(FATAL_ERROR "CheckPrimitives.cmake: \"${entry}\" is no \"<file>: <name>...\"")
  endif()
  string(REPLACE " " ";" names "${CMAKE_MATCH_2}")
  set(${file_out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${names_out} "${names}" PARENT_SCOPE)
endfunction()

# The primitives that each file listed may call.
set(listed "")
foreach(a IN LISTS allowed)
  list_entry("${a}" from these)
  list(APPEND may_src/${from} ${these})
  list(APPEND listed "${from}")
endforeach()

# What the check names: the calls around the walk, the objects whose debugging information it
# cannot read, and those that say they were compiled from a file outside the tree.
set(faults "")
set(unreadable "")
set(elsewhere "")
set(scratch ${BUILD}/CMakeFiles/CheckPrimitives)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

# ---- each object's source -------------------------------------------------------------------------
# Each object's source (its compile unit), by the object's name within the archive ("File:
# <archive>(<object>)" begins each; an object file alone has one unit and no such line), read from
# each object alone (BuildReading.cmake), which names every object whose debugging information the
# check cannot read. An object that a compiler cache gave from another build of the same sources
# names the folder where that build compiled it: its relative names are taken from this build's
# folder, where it was asked for, and so are the lines of its code.
set(fi 0)
foreach(f IN LISTS files)
  math(EXPR fi "${fi} + 1")
  brenik_read_debug_information(${f} ${scratch}/objects.${fi} ${scratch}/units.${fi} unreadable DEPTH 1)
  file(STRINGS ${scratch}/units.${fi} info REGEX "^File: |DW_AT_(name|comp_dir)[ \t]+: ")
  set(member "${f}")
  set(members_${fi} "${f}")
  set(object_${fi}_${f} "${f}")
  set(name "")
  set(compiled "")
  foreach(line IN LISTS info)
    if(line MATCHES "^File: .*[(]([^()]*)[)]$")
      set(member "${CMAKE_MATCH_1}")
      list(REMOVE_ITEM members_${fi} "${f}")
      list(APPEND members_${fi} "${member}")
      set(object_${fi}_${member} "${scratch}/objects.${fi}/${member}")
      set(name "")
    # "DW_AT_name : (indirect line string, offset: 0x2a): /path", or the name right after the colon.
    elseif(line MATCHES "DW_AT_(name|comp_dir)[ \t]+: (\\([^)]*\\): )?(.*)$")
      if(CMAKE_MATCH_1 STREQUAL "name" AND name STREQUAL "")
        set(name "${CMAKE_MATCH_3}")
      elseif(CMAKE_MATCH_1 STREQUAL "comp_dir" AND NOT DEFINED unit_${fi}_${member})
        set(dir "${CMAKE_MATCH_3}")
        string(FIND "${name}" "${dir}/" in_dir)
        if(NOT IS_ABSOLUTE "${name}")
          set(name "${BUILD}/${name}")
        elseif(in_dir EQUAL 0)
          string(LENGTH "${dir}/" skip)
          string(SUBSTRING "${name}" ${skip} -1 name)
          set(name "${BUILD}/${name}")
        endif()
        get_filename_component(name "${name}" ABSOLUTE)
        set(unit_${fi}_${member} "${name}")
        string(APPEND compiled "${member}\t${dir}\n")
      endif()
    endif()
  endforeach()
  set(compiled_${fi} "${compiled}")
endforeach()

# ---- the functions that the files listed give ---------------------------------------------------
# Read from what the build made of each file listed but the walk's own (CheckPrimitivesGiven.awk).
set(lines "")
foreach(w IN LISTS exempt)
  list_entry("${w}" from these)
  foreach(name IN LISTS these)
    string(APPEND lines "${from}\t${name}\n")
  endforeach()
endforeach()
file(WRITE ${scratch}/exempt "${lines}")
set(inputs kind=exempt ${scratch}/exempt)
set(n 0)
foreach(i RANGE 1 ${fi})
  foreach(member IN LISTS members_${i})
    if(NOT DEFINED unit_${i}_${member})
      continue()
    endif()
    shown("${unit_${i}_${member}}" source)
    string(REGEX REPLACE "^src/" "" source "${source}")
    if(NOT source IN_LIST listed OR source IN_LIST walk)
      continue()
    endif()
    math(EXPR n "${n} + 1")
    set(object "${object_${i}_${member}}")
    brenik_read_symbols_and_code(${object} ${scratch} ${n} DEMANGLED)
    set(ignored "")
    brenik_read_debug_information(${object} ${scratch}/given.${n} ${scratch}/info.${n} ignored DUMP info,addr)
    list(APPEND inputs file=${source} obj=${f} m=${member} kind=sym ${scratch}/sym.${n} kind=dsym ${scratch}/dsym.${n}
                       kind=info ${scratch}/info.${n} kind=code ${scratch}/code.${n})
  endforeach()
endforeach()
list(JOIN string_classes " " strings)
execute_process(COMMAND ${AWK} -v "pattern=${base_pattern}" -v "harmless=${harmless}" -v "stringClasses= ${strings} "
                               -f ${CMAKE_CURRENT_LIST_DIR}/BuildReading.awk -f ${CMAKE_CURRENT_LIST_DIR}/CheckPrimitivesGiven.awk
                               ${inputs}
                OUTPUT_VARIABLE found ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${AWK} could not read the files listed: ${error}")
endif()
string(REPLACE ";" "," found "${found}")
string(REPLACE "\n" ";" found "${found}")
set(given_names "")
foreach(line IN LISTS found)
  if(line MATCHES "^G\t([^\t]*)\t(.*)$")
    set(from "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "\\[abi:[^]]*\\]" "" untagged "${name}")
    set(given_by_${untagged} "${from}")
    # The name as a regular expression: each character that means something else in brackets.
    string(REGEX REPLACE "([].+*?(){}|$[])" "[\\1]" name "${name}")
    list(APPEND given_names "${name}")
  elseif(line MATCHES "^U\t([^\t]*)\t(.*)$")
    list(APPEND unreadable "${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
  endif()
endforeach()
set(pattern "${base_pattern}")
if(given_names)
  list(JOIN given_names "|" gnames)
  string(APPEND pattern "|^(${gnames})([(]|$)")
endif()

# Whether the source at path (as shown) may call the primitive sym (bare, without its arguments): a
# primitive listed with it, or a function that it gives itself.
function(is_allowed path sym out)
  set(ok FALSE)
  if(sym IN_LIST may_${path} OR (DEFINED given_by_${sym} AND path STREQUAL "src/${given_by_${sym}}"))
    set(ok TRUE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# ---- the calls ------------------------------------------------------------------------------------
set(fi 0)
foreach(f IN LISTS files)
  math(EXPR fi "${fi} + 1")
  set(compiled "${compiled_${fi}}")
  file(WRITE ${scratch}/compiled "${compiled}")

  # The literals that name a file setting, where they stand in each object: its symbols in read-only
  # data (a literal's label, a named constant) and the strings of those sections, by offset.
  execute_process(COMMAND ${OBJDUMP} -t ${f} OUTPUT_FILE ${scratch}/symbols ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${f}")
  endif()
  file(STRINGS ${scratch}/symbols sections REGEX "[ \t](\\.rodata[^ \t]*)\t")
  list(TRANSFORM sections REPLACE ".*[ \t](\\.rodata[^ \t]*)\t.*" "\\1")
  list(APPEND sections .rodata)
  list(REMOVE_DUPLICATES sections)
  list(TRANSFORM sections PREPEND "--string-dump=")
  execute_process(COMMAND ${READELF} ${sections} ${f} OUTPUT_FILE ${scratch}/strings ERROR_QUIET)

  # Every reference outside code (a pointer in a table), by object, and the line tables.
  execute_process(COMMAND ${OBJDUMP} -r -C ${f} OUTPUT_FILE ${scratch}/datarel ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${f}")
  endif()
  execute_process(COMMAND ${READELF} --debug-dump=rawline ${f} OUTPUT_FILE ${scratch}/rawline ERROR_QUIET)

  # The calls, with the line of each, and those references (CheckPrimitives.awk).
  execute_process(COMMAND ${OBJDUMP} -dlr -C --inlines --no-show-raw-insn ${f}
                  COMMAND ${AWK} -v "pattern=${pattern}" -v "tree=${SOURCE}/" -v "literals=^(${lnames})$"
                                 -v "symbols=${scratch}/symbols" -v "strings=${scratch}/strings" -v "whole=${f}"
                                 -v "compiled=${scratch}/compiled" -v "datarel=${scratch}/datarel" -v "rawline=${scratch}/rawline"
                                 -v "build=${BUILD}"
                                 -f ${CMAKE_CURRENT_LIST_DIR}/BuildReading.awk -f ${CMAKE_CURRENT_LIST_DIR}/CheckPrimitives.awk
                                 ${scratch}/compiled ${scratch}/symbols ${scratch}/strings ${scratch}/datarel ${scratch}/rawline -
                  OUTPUT_VARIABLE calls ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${f}: ${error}")
  endif()
  string(REPLACE ";" "" calls "${calls}")
  string(REPLACE "\n" ";" calls "${calls}")
  set(refs "")

  set(member "")
  set(called "")
  foreach(line IN LISTS calls)
    if(line MATCHES "^A ")
      list(APPEND refs "${line}")
      continue()
    elseif(line MATCHES "^M (.*)$")
      set(member "${CMAKE_MATCH_1}")
      set(unit "${unit_${fi}_${member}}")
      set(judged TRUE)
      if(unit STREQUAL "")
        set(shown_unit "${f}(${member})")
      else()
        shown("${unit}" shown_unit)
        if(IS_ABSOLUTE "${shown_unit}")
          list(APPEND elsewhere "${f}(${member}): says that it was compiled from ${unit}, outside ${SOURCE}: the check cannot tell which file of the tree it holds")
          set(judged FALSE)
        elseif(NOT shown_unit MATCHES "^src/")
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
      continue()   # named already: the check cannot read its debugging information
    endif()
    if(sym MATCHES "${harmless}")
      continue()
    endif()
    # Without its arguments and the tags that C++ gives its answer ("[abi:cxx11]").
    string(REGEX REPLACE "\\(.*" "" bare "${sym}")
    string(REGEX REPLACE "\\[abi:[^]]*\\]" "" bare "${bare}")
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

  # A reference that no call of the code made: a function's address taken in data, named where the
  # variable that holds it is defined (DeclPlace.awk), else by its object's source.
  foreach(line IN LISTS refs)
    if(NOT line MATCHES "^A ([^\t]*)\t([^\t]*)\t([^\t]*)\t([0-9a-f]*)$")
      continue()
    endif()
    set(member "${CMAKE_MATCH_1}")
    set(sym "${CMAKE_MATCH_2}")
    set(variable "${CMAKE_MATCH_3}")
    set(place "${CMAKE_MATCH_4}")
    # Without its arguments and the tags that C++ gives its answer ("[abi:cxx11]").
    string(REGEX REPLACE "\\(.*" "" bare "${sym}")
    string(REGEX REPLACE "\\[abi:[^]]*\\]" "" bare "${bare}")
    if(sym MATCHES "${harmless}")
      continue()
    endif()
    if(NOT DEFINED unit_${fi}_${member})
      set(member "${f}")
    endif()
    set(u "${unit_${fi}_${member}}")
    if(u STREQUAL "")
      continue()   # named already: the check cannot read its debugging information
    endif()
    shown("${u}" u)
    is_allowed("${u}" "${bare}" ok)
    if(NOT u MATCHES "^src/")
      set(ok TRUE)
    endif()
    if(ok OR "${member}|${bare}" IN_LIST called)
      continue()
    endif()
    set(where "${u}")
    if(NOT variable STREQUAL "" AND DEFINED object_${fi}_${member})
      execute_process(COMMAND ${READELF} --debug-dump=info,addr,rawline ${object_${fi}_${member}}
                      COMMAND ${AWK} -v "name=${variable}" -v "place=${place}" -f ${CMAKE_CURRENT_LIST_DIR}/BuildReading.awk
                                     -f ${CMAKE_CURRENT_LIST_DIR}/DeclPlace.awk
                      OUTPUT_VARIABLE defined ERROR_QUIET)
      string(STRIP "${defined}" defined)
      if(defined MATCHES "^(.*):([0-9]+)$")
        shown("${CMAKE_MATCH_1}" deffile)
        set(where "${deffile}:${CMAKE_MATCH_2}")
        if(NOT deffile STREQUAL u)
          set(where "${where} (in ${u})")
        endif()
      endif()
    endif()
    list(APPEND faults "${where}: ${bare} (its address taken)")
  endforeach()
endforeach()

string(CONCAT calls "calls of the file system's primitives outside the walk (cmake/CheckPrimitives.cmake lists the "
                    "files that may call them, each with its reason): reach the file through the walk (foundation/walk.h)")
brenik_fail_with_faults("; and " faults "${calls}" unreadable "objects whose debugging information the check cannot read"
                        elsewhere "objects compiled from a file outside the tree")
