# cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=<program> -DSUMMARY=<text>
#       [-DSEE_ALSO="<page(1)> ..."] -DOUTPUT=<page.1.gz> -P write_man_page.cmake
#
# help2man turns `PROGRAM --help` into the page. The help of each subcommand
# that `--help` lists is added as it is printed, so options that only a
# subcommand knows (resolve --jobs) are in the page as well.

foreach(variable HELP2MAN GZIP PROGRAM SUMMARY OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "write_man_page.cmake: ${variable} is not set")
  endif()
endforeach()
get_filename_component(program_name "${PROGRAM}" NAME)

function(help_of out)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program_name} ${ARGN} --help failed: ${status}")
  endif()
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Text shown as printed: no filling, and nothing in it read as a roff
# request or escape, nor as a section head of help2man's include file.
function(as_printed_roff out text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n([.'/[])" "\n\\\\&\\1" text "\n${text}")
  set(${out} ".nf${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_of(main_help)
# The names under "Subcommands:", up to the blank line that ends the list.
string(TOLOWER "${main_help}" lowered)
string(FIND "${lowered}" "\nsubcommands:\n" start)
set(commands "")
if(start GREATER -1)
  string(SUBSTRING "${main_help}" ${start} -1 listing)
  string(FIND "${listing}" "\n\n" end)
  string(SUBSTRING "${listing}" 0 ${end} listing)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" commands "${listing}")
  list(TRANSFORM commands STRIP)
endif()

set(include_text "")
if(commands)
  string(APPEND include_text "[COMMANDS]\n")
  foreach(command IN LISTS commands)
    help_of(command_help ${command})
    as_printed_roff(command_roff "${command_help}")
    string(APPEND include_text ".SS \"${program_name} ${command}\"\n${command_roff}")
  endforeach()
endif()
if(SEE_ALSO)
  string(APPEND include_text "[SEE ALSO]\n")
  string(REPLACE " " ";" pages "${SEE_ALSO}")
  set(separator "")
  foreach(page IN LISTS pages)
    string(REPLACE "-" "\\-" page "${page}")
    string(REGEX REPLACE "^(.*)\\((.*)\\)$" ".BR \\1 (\\2)" reference "${page}")
    string(APPEND include_text "${separator}${reference}")
    set(separator ",\n")
  endforeach()
  string(APPEND include_text "\n")
endif()

# The texts are UTF-8 whatever the build's locale; help2man would write a
# question mark for each byte it cannot place.
set(include_file "${OUTPUT}.include")
set(page_file "${OUTPUT}.roff")
file(WRITE "${include_file}" "${include_text}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --locale=C.UTF-8 --name "${SUMMARY}" --include "${include_file}"
          --output "${page_file}" "${PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${program_name}: ${status}")
endif()
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND "${GZIP}" -n -9 -c "${page_file}"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on the page of ${program_name}: ${status}")
endif()
file(REMOVE "${include_file}" "${page_file}")
