
# Added to a copy of the tree's tests/CMakeLists.txt: each way up the parts' order that a
# configuration could be given, besides a plain link (each must be refused and named).
# A diagrams source in the shapes' library.
target_sources(brenik_shapes PRIVATE ${PROJECT_SOURCE_DIR}/src/diagrams/bchnote.cpp)
# A console source that the framework's library hands to whatever links it.
target_sources(brenik_framework INTERFACE ${PROJECT_SOURCE_DIR}/src/console/appcnsol.cpp)
# An OBJECT library of no part holding a diagrams source, linked by the repository.
add_library(stray_diagrams OBJECT ${PROJECT_SOURCE_DIR}/src/diagrams/bchnote.cpp)
target_link_libraries(brenik_repository PRIVATE stray_diagrams)
# The console's library by its file.
target_link_libraries(brenik_project PUBLIC $<TARGET_FILE:brenik_console>)
# The diagrams' library by a link option.
target_link_options(brenik_drawing PUBLIC -lbrenik_diagrams)
# The console, in one configuration only.
target_link_libraries(test_persistence PRIVATE $<$<CONFIG:Debug>:brenik_console>)
