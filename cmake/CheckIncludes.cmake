# cmake -DSRC=<dir> -P CheckIncludes.cmake
#
# Includes run down the subsystems' order: a file of one subsystem includes headers of its own
# subsystem and of those it builds on, never of one above it, but through its seams. A seam is the
# one header of a subsystem that may include from a subsystem above it (named in SEAMS, as
# "<its own folder>/<the folder above>_seam.h"). The platform layer and the resources include no
# subsystem. Every include against the order is listed, and the check fails.
if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<source dir> -P CheckIncludes.cmake")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)

set(ORDER foundation persistence framework repository project shapes drawing diagrams console)
set(SEAMS framework/repository_seam.h framework/console_seam.h project/diagrams_seam.h project/console_seam.h)
set(BELOW platform resources)

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp ${SRC}/*.c)
list(SORT files)
set(faults 0)
foreach(f IN LISTS files)
  string(REGEX MATCH "^[^/]+" from ${f})
  list(FIND ORDER ${from} rank)
  list(FIND BELOW ${from} low)
  if(rank LESS 0 AND low LESS 0)
    continue()   # the entry point stands above every subsystem
  endif()
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" inc "${line}")
    string(REGEX MATCH "^[^/]+" to "${inc}")
    list(FIND ORDER "${to}" to_rank)
    if(to_rank LESS 0)
      continue()   # the platform, the resources, or a header of the file's own folder
    endif()
    if(low GREATER_EQUAL 0)
      set(why "${from} stands below every subsystem")
    elseif(to_rank GREATER rank)
      list(FIND SEAMS "${from}/${to}_seam.h" seam)
      if(seam GREATER_EQUAL 0 AND f STREQUAL "${from}/${to}_seam.h")
        continue()
      elseif(seam GREATER_EQUAL 0)
        set(why "${to} stands above ${from}: its calls go through ${from}/${to}_seam.h")
      else()
        set(why "${to} stands above ${from}, and no seam of ${from} leads there")
      endif()
    else()
      continue()
    endif()
    message("${f}: #include \"${inc}\": ${why}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) run against the subsystems' order")
endif()
