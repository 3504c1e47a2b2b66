include(${CMAKE_CURRENT_LIST_DIR}/Subsystems.cmake)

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
  target_include_directories(brenik_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(on IN LISTS BRENIK_PART_ON_${name})
    target_link_libraries(brenik_${name} PUBLIC brenik_${on})
  endforeach()
  brenik_part_of(brenik_${name} ${name})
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

# brenik_tests(NAME) builds every .cpp under the part's folder of tests/ into test_<NAME>, which
# links the part's library (the tools add the helpers a test program needs, each at or below its
# part), and registers its cases with CTest.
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
                       PROPERTIES TIMEOUT 300)
endfunction()

# Every target that stands at a part links only that part and the parts below it: the libraries of
# the parts, the helpers of the tools and the test programs. Run once every target is known.
function(brenik_check_links)
  get_property(targets GLOBAL PROPERTY BRENIK_PART_TARGETS)
  set(faults "")
  foreach(target IN LISTS targets)
    get_target_property(part ${target} BRENIK_PART)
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
        list(APPEND faults "${target} (${part}) links ${t} (${t_part}), which ${part} does not build on")
      endif()
      get_target_property(libs ${t} LINK_LIBRARIES)
      get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
      foreach(l IN LISTS libs ilibs)
        if(l AND TARGET ${l})
          list(APPEND queue ${l})
        endif()
      endforeach()
    endwhile()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Links run against the parts' order (cmake/Subsystems.cmake):\n  ${text}")
  endif()
endfunction()
