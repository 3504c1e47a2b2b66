# brenik_package(NAME DIR dir [DEPS lib...]) builds every .cpp/.c under src/<dir> into the static
# library brenik_<NAME>. Sources named main.cpp are left to executables.
function(brenik_package name)
  cmake_parse_arguments(P "" "DIR" "DEPS;PKGS" ${ARGN})
  if(NOT P_DIR)
    set(P_DIR ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${P_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/src/${P_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(brenik_${name} STATIC ${srcs})
  target_include_directories(brenik_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brenik_${name} PUBLIC ${P_DEPS})
endfunction()

# brenik_tests(NAME DIR dir DEPS lib...) builds every .cpp under tests/<dir> into test_<NAME> and
# registers its cases with CTest.
function(brenik_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
      BRENIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BRENIK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
