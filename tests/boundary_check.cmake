# Fails when code in game/ or editor/ reaches past door.h for I/O, time, files or terminals: the
# includes and calls below belong to the door kit alone. Comments are ignored. Run with -DROOT=<source dir>.
file(GLOB_RECURSE sources ${ROOT}/game/*.cpp ${ROOT}/game/*.h ${ROOT}/editor/*.cpp ${ROOT}/editor/*.h)
# Files are the door's too (door.h's DataFile): no descriptors, locks or file-system calls of one's
# own.
set(forbidden_includes "termios\\.h" "unistd\\.h" "sys/socket\\.h" "ctime" "time\\.h" "thread" "chrono"
    "fcntl\\.h" "sys/file\\.h" "sys/stat\\.h")
# A call: the name not preceded by an identifier character, '.', '>' or ':' (od_sleep, x.time(), a::time
# are fine), then optional blanks and '('.
set(forbidden_calls "time" "sleep" "usleep" "nanosleep" "localtime" "localtime_r" "gmtime" "mktime"
    "strftime" "clock_gettime" "gettimeofday")
set(failures "")
foreach(path ${sources})
  file(STRINGS ${path} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${code}")
    foreach(header ${forbidden_includes})
      if(code MATCHES "^[ \t]*#[ \t]*include[ \t]*<${header}>")
        string(REPLACE "\\." "." shown "${header}")
        list(APPEND failures "${path}:${number}: includes <${shown}>")
      endif()
    endforeach()
    foreach(name ${forbidden_calls})
      if(code MATCHES "(^|[^A-Za-z0-9_.>:])${name}[ \t]*\\(")
        list(APPEND failures "${path}:${number}: calls ${name}()")
      endif()
    endforeach()
    if(code MATCHES "std::this_thread" OR code MATCHES "std::chrono::[a-z_]*clock" OR
       code MATCHES "(^|[^A-Za-z0-9_])::time[ \t]*\\(")
      list(APPEND failures "${path}:${number}: uses the system clock or sleeps directly")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "game and editor code must use door.h for time, sleeping and the terminal:\n${text}")
endif()
message(STATUS "boundary check: ${CMAKE_CURRENT_LIST_FILE} found nothing in game/ or editor/")
