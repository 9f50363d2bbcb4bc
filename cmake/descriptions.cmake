# The plain-text descriptions the build reads (src/layers.txt,
# cli/sources.txt): one entry a line, its kind and then its words; other
# lines are comments.

# read_description(FILE PREFIX KIND...): the lines of FILE of each KIND, as
# PREFIX_KIND, the numbers of those lines in order, and PREFIX_KIND_N, the
# words after the kind on line N. Lines of other kinds are left to the
# description's other readers. A change to FILE configures again.
function(read_description file prefix)
  set(kinds ${ARGN})
  foreach(kind IN LISTS kinds)
    set(${prefix}_${kind})
  endforeach()
  file(STRINGS ${file} lines REGEX "^[^#]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t\r]+" ";" words "${line}")
    list(POP_FRONT words kind)
    if(kind IN_LIST kinds)
      list(APPEND ${prefix}_${kind} ${n})
      set(${prefix}_${kind}_${n} ${words} PARENT_SCOPE)
    endif()
  endforeach()
  foreach(kind IN LISTS kinds)
    set(${prefix}_${kind} ${${prefix}_${kind}} PARENT_SCOPE)
  endforeach()
endfunction()

# ends_with_any(OUT TEXT END...): whether TEXT ends with one of the ENDs.
function(ends_with_any out text)
  set(${out} OFF PARENT_SCOPE)
  string(LENGTH "${text}" text_length)
  foreach(end IN LISTS ARGN)
    string(LENGTH "${end}" end_length)
    if(text_length GREATER_EQUAL end_length)
      math(EXPR from "${text_length} - ${end_length}")
      string(SUBSTRING "${text}" ${from} -1 text_end)
      if(text_end STREQUAL end)
        set(${out} ON PARENT_SCOPE)
      endif()
    endif()
  endforeach()
endfunction()
