include(${CMAKE_CURRENT_LIST_DIR}/Subsystems.cmake)
# The symbol check finds the source of each object that an archive holds in the compile database.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# brenik_debug_information(TARGET): the target's code carries debugging information in every build
# type: the build checks read it (the line of each call of a primitive, the type of each variable
# that may hold a hook). A Release or MinSizeRel build's code is the same with it (the compiler
# changes no instruction for -g); strip the program to leave it out. clang describes a class in
# full only in some of the objects that use it (where its virtual table or a constructor is made);
# -fstandalone-debug has it describe every type that an object uses, as gcc does, so that each
# object tells the checks the types of its own variables and parameters.
function(brenik_debug_information target)
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -g)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fstandalone-debug)
  endif()
endfunction()

# brenik_package(NAME) builds every .cpp/.c under the part's folder of src/ into the static library
# brenik_<NAME>, which links the parts it builds on (Subsystems.cmake). Sources named main.cpp are
# left to executables.
function(brenik_package name)
  if(NOT name IN_LIST BRENIK_PARTS)
    message(FATAL_ERROR "brenik_package(${name}): no such part in Subsystems.cmake")
  endif()
  set(dir ${BRENIK_PART_DIR_${name}})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(brenik_${name} STATIC ${srcs})
  brenik_debug_information(brenik_${name})
  target_include_directories(brenik_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(on IN LISTS BRENIK_PART_ON_${name})
    target_link_libraries(brenik_${name} PUBLIC brenik_${on})
  endforeach()
  brenik_part_of(brenik_${name} ${name})
  set_target_properties(brenik_${name} PROPERTIES BRENIK_LIBRARY_DIR ${dir})
endfunction()

# brenik_part_of(TARGET PART): the target stands at that part: it may link that part's library and
# those below it, nothing above (checked by brenik_check_links).
function(brenik_part_of target part)
  if(NOT part IN_LIST BRENIK_PARTS)
    message(FATAL_ERROR "brenik_part_of(${target}): no such part ${part}")
  endif()
  set_target_properties(${target} PROPERTIES BRENIK_PART ${part})
  set_property(GLOBAL APPEND PROPERTY BRENIK_PART_TARGETS ${target})
endfunction()

# brenik_outside_order(TARGET... REASON <why>): the targets stand outside the parts' order (the
# benchmarks, the fuzz targets): each may link every part's library, as the program does, but holds
# no source of src/ and is linked by no target of a part. Every other target that builds something
# stands at a part (brenik_part_of): brenik_check_links refuses one that does neither.
function(brenik_outside_order)
  cmake_parse_arguments(_BO "" "REASON" "" ${ARGN})
  if(NOT _BO_REASON OR NOT _BO_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "brenik_outside_order(<target>... REASON <why>): name the targets and why they "
                        "stand outside the parts' order")
  endif()
  foreach(target IN LISTS _BO_UNPARSED_ARGUMENTS)
    set_target_properties(${target} PROPERTIES BRENIK_OUTSIDE_ORDER "${_BO_REASON}")
  endforeach()
endfunction()

# Every target made in the folder dir and the folders under it (imported ones are not made).
function(brenik_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brenik_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# brenik_tests_when_built(TARGET LABEL NAME TESTS): the tests under LABEL asked for while the test
# program TARGET is not built (after `make run`, or a build of another target) are one test, NAME,
# that fails saying how to build it, so that `ctest -L <label>` never passes on no test and never
# runs a program that is not there. TESTS: the CTest script text that registers the program's tests
# once it is built ("" when they are registered otherwise).
function(brenik_tests_when_built target label name tests)
  set(says ${CMAKE_CURRENT_BINARY_DIR}/${target}_not_built.cmake)
  file(CONFIGURE OUTPUT ${says} CONTENT [==[
message(FATAL_ERROR "The ${label} tests' program ${target} is not built: build it with
  cmake --build ${PROJECT_BINARY_DIR} --target ${target}
(or every test program with cmake --build ${PROJECT_BINARY_DIR}) and run the tests again.")
]==])
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholder.cmake CONTENT "\
if(NOT EXISTS [[$<TARGET_FILE:${target}>]])
  add_test([[${name}]] [[${CMAKE_COMMAND}]] -P [[${says}]])
  set_tests_properties([[${name}]] PROPERTIES LABELS [[${label}]])
else()
${tests}
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholder.cmake)
endfunction()

# brenik_tests(NAME) builds every .cpp under the part's folder of tests/ into test_<NAME>, which
# links the part's library (the tools add the helpers a test program needs, each at or below its
# part), and registers its cases with CTest, labelled with the part (ctest -L <part>).
function(brenik_tests name)
  set(dir ${BRENIK_PART_DIR_${name}})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE brenik_${name} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
      BRENIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BRENIK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  brenik_part_of(test_${name} ${name})
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name})
  # The part's tests asked for while its test program is not built (after `make run`, or a build of
  # another target) fail in one test that says how to build it. CTest reads this after the
  # program's list of cases.
  brenik_tests_when_built(test_${name} ${name} ${name}.test_program_not_built "")
endfunction()

# The part whose folder of src/ or tests/ holds a file, given by its real path ("" when none does;
# "-" for the tests' shared help, which every test program may build).
function(brenik_part_of_file path out)
  set(found "")
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" tree)
  foreach(top IN ITEMS src tests)
    file(RELATIVE_PATH rel "${tree}/${top}" "${path}")
    if(rel MATCHES "^\\.\\./")
      continue()
    endif()
    if(top STREQUAL "tests" AND rel MATCHES "^support/")
      set(found "-")
      break()
    endif()
    brenik_part_in_folder(${top} "${rel}" part)
    if(part)
      set(found ${part})
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The sources a target builds and those it hands on to what links it, as written (relative paths
# and generator expressions left as they are).
function(brenik_target_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(isources ${target} INTERFACE_SOURCES)
  set(all "")
  foreach(s IN LISTS sources isources)
    if(s)
      list(APPEND all "${s}")
    endif()
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# Every target of the build that builds something stands at a part, and builds and links only what
# that part builds on: the libraries of the parts, the helpers of the tools, the tools and the test
# programs; the few that stand outside the order (the benchmarks, the fuzz targets) are listed so,
# with their reason. Run once every target is known, at the end of the top-level configuration. What
# a target's code needs of the others is judged after the build, by the symbols of what the build
# made (CheckSymbols.cmake), however the link was written; here the configuration refuses, at once:
#   - A target that stands at no part and is not listed outside the order (brenik_outside_order); a
#     target outside the order that holds a source of src/, or that a target of a part links.
#   - A part's library (brenik_<part>) holds only the sources of its part's folder of src/ (links
#     resolved); any other target of a part holds no source of a part that its part does not build on;
#     a source holds in every configuration (no generator expression).
#   - A target links, directly or through others, only targets of its part and of the parts it
#     builds on, or imported targets of the system (GTest, pkg-config's): no target of no part (an
#     OBJECT library holding another part's files).
# Each fault is named with its target, the item and the rule it breaks, and the configuration fails.
function(brenik_check_links)
  get_property(targets GLOBAL PROPERTY BRENIK_PART_TARGETS)
  set(faults "")
  set(rule_genex "a generator expression: what a part builds holds in every configuration")
  string(CONCAT rule_no_part "stands at no part of cmake/Subsystems.cmake: give it its part (brenik_part_of) "
                "or list it outside the order with its reason (brenik_outside_order)")
  set(rule_outside_source "a source of src/ is built into its part's library only")
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" tree)   # sources are judged where they really live
  # Every target of the build that builds something stands at a part, or is listed outside the
  # order with its reason; one listed outside holds no source of src/.
  brenik_targets_under(${PROJECT_SOURCE_DIR} all)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(part ${target} BRENIK_PART)
    get_target_property(outside ${target} BRENIK_OUTSIDE_ORDER)
    if(NOT part AND NOT outside)
      list(APPEND faults "${target}: ${rule_no_part}")
    elseif(NOT part)
      get_target_property(dir ${target} SOURCE_DIR)
      brenik_target_sources(${target} sources)
      foreach(s IN LISTS sources)
        if(s MATCHES "\\$<")
          continue()
        endif()
        get_filename_component(path "${s}" ABSOLUTE BASE_DIR "${dir}")
        if(EXISTS "${path}")
          file(REAL_PATH "${path}" path)
        endif()
        file(RELATIVE_PATH rel "${tree}/src" "${path}")
        if(NOT rel MATCHES "^\\.\\./")
          list(APPEND faults "${target} (outside the order): source ${s}: ${rule_outside_source}")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(part ${target} BRENIK_PART)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(library_dir ${target} BRENIK_LIBRARY_DIR)
    # What it builds.
    brenik_target_sources(${target} sources)
    foreach(s IN LISTS sources)
      if(s MATCHES "\\$<")
        list(APPEND faults "${target} (${part}): source ${s}: ${rule_genex}")
        continue()
      endif()
      get_filename_component(path "${s}" ABSOLUTE BASE_DIR "${dir}")
      if(EXISTS "${path}")
        file(REAL_PATH "${path}" path)
      endif()
      if(library_dir)
        if(path STREQUAL "${tree}/cmake/empty.cpp")
          continue()
        endif()
        file(RELATIVE_PATH rel "${tree}/src/${library_dir}" "${path}")
        brenik_part_of_file("${path}" s_part)
        if(rel MATCHES "^\\.\\./" OR NOT s_part STREQUAL part)
          list(APPEND faults
               "${target} (${part}): source ${s}: a part's library holds only the sources of its folder, src/${library_dir}")
        endif()
      else()
        brenik_part_of_file("${path}" s_part)
        if(s_part AND NOT s_part STREQUAL "-" AND NOT s_part IN_LIST BRENIK_PART_REACH_${part})
          list(APPEND faults "${target} (${part}): source ${s}: a source of ${s_part}, which ${part} does not build on")
        endif()
      endif()
    endforeach()
    # Its own links: a target of no part is refused.
    foreach(prop IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${target} ${prop})
      foreach(item IN LISTS items)
        if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
          set(item "${CMAKE_MATCH_1}")
        endif()
        if(item AND TARGET ${item})
          get_target_property(imported ${item} IMPORTED)
          get_target_property(i_part ${item} BRENIK_PART)
          get_target_property(i_outside ${item} BRENIK_OUTSIDE_ORDER)
          if(i_outside AND NOT i_part)
            list(APPEND faults
                 "${target} (${part}): ${prop} ${item}: links a target that stands outside the parts' order")
          elseif(NOT imported AND NOT i_part)
            list(APPEND faults
                 "${target} (${part}): ${prop} ${item}: links a target that stands at no part of cmake/Subsystems.cmake")
          endif()
        endif()
      endforeach()
    endforeach()
    # What it links, directly or through others: only its part and those it builds on.
    set(seen "")
    set(queue ${target})
    while(queue)
      list(POP_FRONT queue t)
      if(t IN_LIST seen OR NOT TARGET ${t})
        continue()
      endif()
      list(APPEND seen ${t})
      get_target_property(t_part ${t} BRENIK_PART)
      if(t_part AND NOT t_part IN_LIST BRENIK_PART_REACH_${part})
        list(APPEND faults "${target} (${part}): links ${t} (${t_part}), which ${part} does not build on")
      endif()
      get_target_property(libs ${t} LINK_LIBRARIES)
      get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
      foreach(l IN LISTS libs ilibs)
        if(l MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
          set(l "${CMAKE_MATCH_1}")
        endif()
        if(l AND TARGET ${l})
          list(APPEND queue ${l})
        endif()
      endforeach()
    endwhile()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(SORT faults)
    foreach(f IN LISTS faults)
      message("${f}")
    endforeach()
    list(LENGTH faults n)
    message(FATAL_ERROR "${n} target(s), source(s) or link(s) run against the parts' order (cmake/Subsystems.cmake)")
  endif()
endfunction()

# The part of each file of tools/, for the include check (BrenikToolParts.cmake in the build): a
# source is the part of the target of a part that builds it, a header the part of its source of the
# same name.
function(brenik_write_tool_parts)
  get_property(targets GLOBAL PROPERTY BRENIK_PART_TARGETS)
  set(text "# Written by the configuration: the part of each file of tools/ (cmake/Brenik.cmake).\n")
  set(tools ${PROJECT_SOURCE_DIR}/tools)
  foreach(target IN LISTS targets)
    get_target_property(part ${target} BRENIK_PART)
    get_target_property(dir ${target} SOURCE_DIR)
    brenik_target_sources(${target} sources)
    foreach(s IN LISTS sources)
      get_filename_component(path "${s}" ABSOLUTE BASE_DIR "${dir}")
      file(RELATIVE_PATH rel "${tools}" "${path}")
      if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
        continue()
      endif()
      string(APPEND text "set(BRENIK_TOOL_PART_${rel} ${part})\n")
      get_filename_component(stem "${rel}" NAME_WLE)
      get_filename_component(folder "${rel}" DIRECTORY)
      if(folder)
        set(stem "${folder}/${stem}")
      endif()
      if(EXISTS "${tools}/${stem}.h")
        string(APPEND text "set(BRENIK_TOOL_PART_${stem}.h ${part})\n")
      endif()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/BrenikToolParts.cmake CONTENT "${text}")
endfunction()

# Every target that stands at a part, for the symbol check (BrenikTargets.cmake in the build, written
# when the build is generated): its part, its kind, the file it builds and the objects of its own
# sources (the members that an archive ought to hold, the objects that a program is given); the
# include check reads the part of a target whose folder of objects holds a generated source (a
# precompiled header).
function(brenik_write_part_targets)
  get_property(targets GLOBAL PROPERTY BRENIK_PART_TARGETS)
  set(text "# Written by the configuration: the targets that stand at a part (cmake/Brenik.cmake).\n")
  set(listed "")
  foreach(target IN LISTS targets)
    if(target IN_LIST listed)
      continue()
    endif()
    get_target_property(part ${target} BRENIK_PART)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND listed ${target})
    string(APPEND text "set(BRENIK_TARGET_PART_${target} ${part})\n"
                       "set(BRENIK_TARGET_TYPE_${target} ${type})\n")
    if(NOT type STREQUAL "OBJECT_LIBRARY")
      string(APPEND text "set(BRENIK_TARGET_FILE_${target} [==[$<TARGET_FILE:${target}>]==])\n")
    endif()
    string(APPEND text "set(BRENIK_TARGET_OBJECTS_${target} [==[$<TARGET_OBJECTS:${target}>]==])\n")
  endforeach()
  string(APPEND text "set(BRENIK_PART_TARGET_LIST ${listed})\n"
                     "set(BRENIK_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/BrenikTargets.cmake CONTENT "${text}")
endfunction()
