# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the program with no display at all: --help and --version must answer on standard
# output with status 0, a wrong argument must give one line on standard error and status 2.
# Had the program started the window system, it would have aborted (status 134) instead.
function(run expect_rc)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc TIMEOUT 10)
  if(NOT rc STREQUAL expect_rc)
    message(FATAL_ERROR "tastolix ${ARGN}: exit ${rc}, expected ${expect_rc}\nstdout: ${out}\nstderr: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

foreach(option --help -h)
  run(0 ${option})
  if(NOT out MATCHES "^Usage: tastolix \\[options\\]" OR NOT out MATCHES "--zoom <FACTOR>"
     OR NOT out MATCHES "--version" OR NOT err STREQUAL "")
    message(FATAL_ERROR "tastolix ${option}:\nstdout: ${out}\nstderr: ${err}")
  endif()
endforeach()

run(0 --version)
if(NOT out STREQUAL "Tastolix ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "tastolix --version: '${out}', stderr '${err}', expected 'Tastolix ${VERSION}'")
endif()

# each: the arguments, joined by "|", and a piece of the message that must name the fault
set(bad_cases
    "--zoom|5@'5'"
    "--zoom=0.5@'0.5'"
    "--zoom|1,5@'1,5'"
    "--zoom@Missing value"
    "--frobnicate@frobnicate"
    "--zoom|2|extra@'extra'")
foreach(case IN LISTS bad_cases)
  string(REPLACE "@" ";" fields "${case}")
  list(GET fields 0 args)
  list(GET fields 1 why)
  string(REPLACE "|" ";" args "${args}")
  run(2 ${args})
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  string(FIND "${err}" "${why}" at)
  if(NOT lines EQUAL 1 OR at EQUAL -1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "tastolix ${args}: expected one line naming '${why}' on stderr, got\n'${err}'")
  endif()
endforeach()
