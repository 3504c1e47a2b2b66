# Included by the build's checks: ctest_parallel_level(<out>) gives how many jobs the CTest run that
# started the script was given (-j, --parallel or CTEST_PARALLEL_LEVEL; a run given none runs one
# test at a time, and so gets 1), found among the script's forebears; run by hand, as many as the
# machine has cores. What a check runs at once (compiles, the build of a small tree) runs as many.
function(ctest_parallel_level out)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  execute_process(COMMAND sh -c [=[
pid=$PPID
for step in 1 2 3 4 5 6 7 8; do
  pid=$(sed 's/.*) [^ ]* \([0-9]*\) .*/\1/' "/proc/$pid/stat" 2>/dev/null)
  [ -n "$pid" ] && [ "$pid" -gt 1 ] || exit 0
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ctest ] || continue
  level=$(tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | sed -n 's/^CTEST_PARALLEL_LEVEL=//p')
  next=""
  for a in $(tr '\0' ' ' < "/proc/$pid/cmdline"); do
    if [ -n "$next" ]; then level=$a; next=""; continue; fi
    case $a in
      -j|--parallel) next=1 ;;
      -j*) level=${a#-j} ;;
      --parallel=*) level=${a#--parallel=} ;;
    esac
  done
  echo "${level:-1}"
  exit 0
done
]=] OUTPUT_VARIABLE level OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT level MATCHES "^[1-9][0-9]*$")
    set(level ${cores})
  endif()
  set(${out} ${level} PARENT_SCOPE)
endfunction()
