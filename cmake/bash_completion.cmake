# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the bash completion file from the program's --help: the options with the words they
# take, which of them are modifiers, the screen names and the region presets.
#   cmake -DPROGRAM=sw7240 -DTEMPLATE=sw7240.bash.in -DOUT=completion-file -P bash_completion.cmake
# EMULATOR, for a cross build: the command that runs a target program, its words joined by "|".
cmake_minimum_required(VERSION 3.20)
set(run "")
if(EMULATOR)
  string(REPLACE "|" ";" run "${EMULATOR}")
endif()
execute_process(COMMAND ${run} ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${run} ${PROGRAM} --help failed (${status}); a cross build needs "
                      "CMAKE_CROSSCOMPILING_EMULATOR (qemu-user) to run the program it built")
endif()

# "  --show FILE.QLX      explanation": the option and the words after it, up to two blanks.
string(REGEX MATCHALL "\n  --[a-z-]+( [^ \n]+)*" entries "${help}")
set(SW7240_TAKES "")
foreach(entry IN LISTS entries)
  string(STRIP "${entry}" entry)
  string(REGEX MATCH "^--[a-z-]+" name "${entry}")
  string(REGEX REPLACE "^--[a-z-]+ ?" "" words "${entry}")
  string(APPEND SW7240_TAKES "[${name}]='${words}' ")
endforeach()
if(SW7240_TAKES STREQUAL "")
  message(FATAL_ERROR "no options found in the output of ${PROGRAM} --help")
endif()

# The actions open the usage lines ("sw7240 --show ...", "sw7240 --help | --version"); the other
# options are modifiers, which take their value from the very next word.
string(REGEX MATCHALL "sw7240 --[a-z-]+( \\| --[a-z-]+)*" actions "${help}")
string(REPLACE "sw7240 " "" actions "${actions}")
string(REPLACE " | " ";" actions "${actions}")
set(modifiers "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "--[a-z-]+" name "${entry}")
  if(NOT name IN_LIST actions)
    list(APPEND modifiers ${name})
  endif()
endforeach()
string(JOIN " " SW7240_MODIFIERS ${modifiers})

string(REGEX MATCH "\nScreens[^\n]*\n  ([^\n]*)" found "${help}")
string(REPLACE ", " " " SW7240_SCREENS "${CMAKE_MATCH_1}")
if(SW7240_SCREENS STREQUAL "")
  message(FATAL_ERROR "no screen names found in the output of ${PROGRAM} --help")
endif()

string(REGEX MATCH "usage: [^\n]*" usage "${help}")
string(REGEX MATCHALL "/[A-Z]+" presets "${usage}")
string(JOIN " " SW7240_PRESETS ${presets})

configure_file(${TEMPLATE} ${OUT} @ONLY)
