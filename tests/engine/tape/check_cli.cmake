# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the tape tool as a program: a good tape must answer exactly cases.expected
# (CRLF input included), a malformed one must exit 2 naming line and column.
file(READ ${DIR}/cases.txt good)
string(REPLACE "\n" "\r\n" good_crlf "${good}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tape_crlf.txt "${good_crlf}")
foreach(input ${DIR}/cases.txt ${CMAKE_CURRENT_BINARY_DIR}/tape_crlf.txt)
  execute_process(COMMAND ${TAPE} INPUT_FILE ${input} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  file(READ ${DIR}/cases.expected expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "tape ${input}: exit ${rc}, stderr '${err}'\n--- got\n${out}--- expected\n${expected}")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tape_bad.txt "1+1+\n\n12 {3\n")
execute_process(COMMAND ${TAPE} INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/tape_bad.txt
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2 OR NOT err MATCHES "line 3, column 4")
  message(FATAL_ERROR "malformed tape: exit ${rc}, stderr '${err}'")
endif()
