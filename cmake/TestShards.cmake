# Shards dealt by cost: a test program split into N shards runs in N ctest entries side by side,
# each given its cases through GTEST_FILTER. The cases are dealt by the times a run recorded
# (tests/case-times.txt, refreshed by tools/case-times from a run's ctest logs): the longest first,
# each to the shard with the least time dealt so far. One shard, the one left with the least, runs
# every case the others do not (its filter excludes theirs): a case missing from the list (a new
# one, or one renamed) runs there, so every case runs in exactly one shard whatever the list says.
# A program with no recorded times is split by GoogleTest's own sharding (by index).
# Included by cmake/BwTargets.cmake; tests/shards runs the deal on tables of its own (cmake -P).

# bw_deal_cases(out_filters out_loads shards left_out CASE=MILLISECONDS...)
#   out_filters: one GoogleTest filter per shard; out_loads: the milliseconds dealt to each.
#   left_out: cases no shard runs (":"-separated, may be empty).
function(bw_deal_cases out_filters out_loads shards left_out)
  set(keys "")
  foreach(entry IN LISTS ARGN)
    if(NOT entry MATCHES "^([^=]+)=([0-9]+)$")
      message(FATAL_ERROR "bw_deal_cases: '${entry}' is not CASE=MILLISECONDS")
    endif()
    # Zero-padded, so that the keys sort by their time.
    string(LENGTH "${CMAKE_MATCH_2}" digits)
    math(EXPR padding "12 - ${digits}")
    string(REPEAT "0" ${padding} zeros)
    list(APPEND keys "${zeros}${CMAKE_MATCH_2}=${CMAKE_MATCH_1}")
  endforeach()
  list(SORT keys ORDER DESCENDING)

  foreach(shard RANGE 1 ${shards})
    set(load_${shard} 0)
    set(cases_${shard} "")
  endforeach()
  set(dealt "")
  foreach(key IN LISTS keys)
    string(REGEX MATCH "^0*([0-9]+)=(.+)$" matched "${key}")
    set(ms ${CMAKE_MATCH_1})
    set(name "${CMAKE_MATCH_2}")
    # A case listed twice is dealt once, by its longer time.
    list(FIND dealt "${name}" seen)
    if(NOT seen EQUAL -1)
      continue()
    endif()
    list(APPEND dealt "${name}")
    set(least 1)
    foreach(shard RANGE 2 ${shards})
      if(load_${shard} LESS load_${least})
        set(least ${shard})
      endif()
    endforeach()
    math(EXPR load_${least} "${load_${least}} + ${ms}")
    string(APPEND cases_${least} "${name}:")
  endforeach()

  # The least loaded shard also runs whatever the list does not name.
  set(rest 1)
  foreach(shard RANGE 2 ${shards})
    if(load_${shard} LESS load_${rest})
      set(rest ${shard})
    endif()
  endforeach()
  set(others "")
  foreach(shard RANGE 1 ${shards})
    if(NOT shard EQUAL rest)
      string(APPEND others "${cases_${shard}}")
    endif()
  endforeach()
  string(APPEND others "${left_out}")
  string(REGEX REPLACE ":$" "" others "${others}")

  set(filters "")
  set(loads "")
  foreach(shard RANGE 1 ${shards})
    if(shard EQUAL rest)
      set(filter "*")
      if(others)
        string(APPEND filter "-${others}")
      endif()
    else()
      string(REGEX REPLACE ":$" "" filter "${cases_${shard}}")
      if(filter STREQUAL "")
        set(filter "-*")  # more shards than recorded cases: this one runs none
      elseif(left_out)
        string(APPEND filter "-${left_out}")
      endif()
    endif()
    list(APPEND filters "${filter}")
    list(APPEND loads ${load_${shard}})
  endforeach()
  set(${out_filters} "${filters}" PARENT_SCOPE)
  set(${out_loads} "${loads}" PARENT_SCOPE)
endfunction()

# bw_recorded_case_times(out file set program): the program's cases in the list file as
# CASE=MILLISECONDS, those recorded for the set (native or emulated); where the set has none, those
# of the other set (within one program their proportions are what the deal needs).
function(bw_recorded_case_times out file set program)
  set(found_native "")
  set(found_emulated "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines REGEX "^[a-z]+[ \t]+${program}[ \t]")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(native|emulated)[ \t]+[^ \t]+[ \t]+([^ \t]+)[ \t]+([0-9]+)[ \t]*$")
        list(APPEND found_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}=${CMAKE_MATCH_3}")
      endif()
    endforeach()
  endif()
  set(found "${found_${set}}")
  if(NOT found)
    if(set STREQUAL "native")
      set(found "${found_emulated}")
    else()
      set(found "${found_native}")
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
