
# Added to a copy of the tree's tests/CMakeLists.txt: each way up the parts' order that the
# configuration itself refuses (each must be named); a link by a library's file, a link option or an
# imported target is judged by the symbol check after the build.
# A diagrams source in the shapes' library.
target_sources(brenik_shapes PRIVATE ${PROJECT_SOURCE_DIR}/src/diagrams/bchnote.cpp)
# A console source that the framework's library hands to whatever links it.
target_sources(brenik_framework INTERFACE ${PROJECT_SOURCE_DIR}/src/console/appcnsol.cpp)
# An OBJECT library of no part holding a diagrams source, linked by the repository.
add_library(stray_diagrams OBJECT ${PROJECT_SOURCE_DIR}/src/diagrams/bchnote.cpp)
target_link_libraries(brenik_repository PRIVATE stray_diagrams)
# The console's library, linked by the shapes' test program.
target_link_libraries(test_shapes PRIVATE brenik_console)
# A console source, in one configuration only.
target_sources(test_persistence PRIVATE $<$<CONFIG:Debug>:${PROJECT_SOURCE_DIR}/src/console/appcnsol.cpp>)
# A test program that stands at no part and links the diagrams.
add_executable(test_unlisted ${PROJECT_SOURCE_DIR}/tests/shapes/shape_test.cpp)
target_link_libraries(test_unlisted PRIVATE brenik_diagrams GTest::gtest GTest::gtest_main)
# A library listed outside the order, which builds a diagrams source and which the shapes link.
add_library(outside_helper STATIC ${PROJECT_SOURCE_DIR}/src/diagrams/bchnote.cpp)
brenik_outside_order(outside_helper REASON "a helper of the benchmarks")
target_link_libraries(brenik_shapes PRIVATE outside_helper)
