# Manual pages made at build time by help2man from the programs' own --help
# and --version, so that `man` and `--help` always say the same.

find_program(TAVRIN_HELP2MAN help2man)
find_program(TAVRIN_GZIP gzip)
if(NOT TAVRIN_HELP2MAN OR NOT TAVRIN_GZIP)
  message(FATAL_ERROR
    "The manual pages need help2man and gzip (scripts/install-deps.sh installs them); "
    "configure with -DTAVRIN_BUILD_MANPAGES=OFF to build without them.")
endif()

set(TAVRIN_WRITE_MAN_PAGE "${CMAKE_CURRENT_LIST_DIR}/write_man_page.cmake")

# tavrin_add_man_page(<program target> SUMMARY <one line for NAME> [SEE_ALSO <page(1)>...])
# builds <program>.1.gz with every build and installs it into man1.
function(tavrin_add_man_page program)
  cmake_parse_arguments(ARG "" "SUMMARY" "SEE_ALSO" ${ARGN})
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${program}.1.gz")
  # A list would split into several arguments of the command.
  string(JOIN " " see_also ${ARG_SEE_ALSO})
  add_custom_command(
    OUTPUT "${page}"
    COMMAND "${CMAKE_COMMAND}"
            "-DHELP2MAN=${TAVRIN_HELP2MAN}" "-DGZIP=${TAVRIN_GZIP}"
            "-DPROGRAM=$<TARGET_FILE:${program}>" "-DSUMMARY=${ARG_SUMMARY}"
            "-DSEE_ALSO=${see_also}" "-DOUTPUT=${page}"
            -P "${TAVRIN_WRITE_MAN_PAGE}"
    DEPENDS ${program} "${TAVRIN_WRITE_MAN_PAGE}"
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  add_custom_target(${program}_man_page ALL DEPENDS "${page}")
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
