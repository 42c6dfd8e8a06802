# Parts of the build that need tools beyond the base packages. Each has a
# setting: AUTO (the default) builds the part when its tools are found and
# otherwise leaves it out, saying so in one line; ON builds it or stops with
# what to install; OFF leaves it out.
#
#   vexto_optional_part(<setting> <part> <what it needs> <script that installs it> <found>)
#
# sets <setting>_BUILT to whether the part is built.
function(vexto_optional_part setting part needs script found)
  set(${setting} AUTO CACHE STRING "Build ${part}: AUTO (when its tools are found), ON or OFF")
  set_property(CACHE ${setting} PROPERTY STRINGS AUTO ON OFF)
  set(value "${${setting}}")
  if(NOT value)
    set(built FALSE)
  elseif(found)
    set(built TRUE)
  elseif(value STREQUAL "AUTO")
    message(STATUS "Leaving out ${part}: needs ${needs} (from ${script})")
    set(built FALSE)
  else()
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    message(FATAL_ERROR "${first}${rest} needs ${needs}: run ${script} as root, or configure with -D${setting}=OFF")
  endif()
  set(${setting}_BUILT ${built} PARENT_SCOPE)
endfunction()

# Whether every program a part needs was found and is there.
function(vexto_programs_present result)
  set(present TRUE)
  foreach(program ${ARGN})
    if(NOT ${program} OR NOT EXISTS "${${program}}")
      set(present FALSE)
    endif()
  endforeach()
  set(${result} ${present} PARENT_SCOPE)
endfunction()
