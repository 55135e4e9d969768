# Writes a manual page with the folders of an install prefix in place of
# @GRIDWIT_DATADIR@ and @GRIDWIT_DOCDIR@, compressed as Debian wants it
# (gzip -n keeps the bytes the same from one build to the next):
#   gridwit_man_page(INPUT OUTPUT PREFIX DATADIR DOCDIR)
# DATADIR and DOCDIR are relative to PREFIX. OUTPUT is the page itself;
# OUTPUT.gz is written beside it.
function(gridwit_man_page input output prefix datadir docdir)
  set(GRIDWIT_DATADIR "${prefix}/${datadir}")
  set(GRIDWIT_DOCDIR "${prefix}/${docdir}")
  string(REGEX REPLACE "^//+" "/" GRIDWIT_DATADIR "${GRIDWIT_DATADIR}")
  string(REGEX REPLACE "^//+" "/" GRIDWIT_DOCDIR "${GRIDWIT_DOCDIR}")
  configure_file("${input}" "${output}" @ONLY)
  execute_process(COMMAND sh -c "gzip -9n < \"$0\" > \"$0.gz\"" "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${output}")
  endif()
endfunction()
