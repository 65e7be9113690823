# Installs the manual pages and the user's README, made now rather than at build time:
# they name the folders of the prefix installed to, which `cmake --install --prefix`
# may give only now. Included by the install script with KESTRINO_SOURCE_DIR,
# KESTRINO_BINARY_DIR, KESTRINO_SHORT_VERSION, KESTRINO_BINDIR, KESTRINO_MANDIR and
# KESTRINO_DOCDIR (the last three relative to the prefix) set.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(mandir "${prefix}/${KESTRINO_MANDIR}")
set(readme_docdir "${prefix}/${KESTRINO_DOCDIR}")
# The documents' folder as roff text: a backslash, a hyphen and a double quote written
# as escapes, every other character (UTF-8 included) as it is; never hyphenated (\%
# before each word), and a long path may break after a slash (\:).
set(docdir "${prefix}/${KESTRINO_DOCDIR}")
string(REPLACE "\\" "\\e" docdir "${docdir}")
string(REPLACE "-" "\\-" docdir "${docdir}")
string(REPLACE "\"" "\\(dq" docdir "${docdir}")
string(REPLACE "/" "/\\:" docdir "${docdir}")
string(REPLACE " " " \\%" docdir "${docdir}")
set(KESTRINO_DOCDIR "\\%${docdir}")

set(made "${KESTRINO_BINARY_DIR}/generated/installed-man")
file(MAKE_DIRECTORY "${made}")
foreach(page kestrino kestrino.pl)
  configure_file("${KESTRINO_SOURCE_DIR}/docs/${page}.1.in" "${made}/${page}.1" @ONLY)
  # Compressed without a name or a time in the gzip header, so that a package holds the
  # same bytes wherever it is built.
  execute_process(COMMAND gzip -9nc "${made}/${page}.1" OUTPUT_FILE "${made}/${page}.1.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${made}/kestrino.1.gz")
file(INSTALL DESTINATION "${mandir}/pl/man1" TYPE FILE FILES "${made}/kestrino.pl.1.gz"
     RENAME kestrino.1.gz)

# The README's commands, as the shell reads them: a path of plain characters as it is,
# any other in single quotes, a quote as '\''. Where the prefix's folders are not the
# ones the shell and man search, the program is named by its path and the pages by theirs.
function(shell_word out text)
  if(text MATCHES "^[A-Za-z0-9_./+-]+$")
    set(${out} "${text}" PARENT_SCOPE)
  else()
    string(REPLACE "'" "'\\''" text "${text}")
    set(${out} "'${text}'" PARENT_SCOPE)
  endif()
endfunction()
set(KESTRINO_README_DOCDIR "${readme_docdir}")
set(KESTRINO_README_MANDIR "${mandir}")
set(KESTRINO_README_BINDIR "${prefix}/${KESTRINO_BINDIR}")
shell_word(KESTRINO_README_EXAMPLE "${readme_docdir}/examples/dane.txt")
if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
  set(KESTRINO_README_PROGRAM kestrino)
  set(KESTRINO_README_MAN man)
else()
  shell_word(KESTRINO_README_PROGRAM "${prefix}/${KESTRINO_BINDIR}/kestrino")
  shell_word(manpath "${mandir}:")
  set(KESTRINO_README_MAN "MANPATH=${manpath} man")
endif()
configure_file("${KESTRINO_SOURCE_DIR}/packaging/README.in" "${made}/README" @ONLY)
file(INSTALL DESTINATION "${readme_docdir}" TYPE FILE FILES "${made}/README")

# Installed for a user (not staged for a package): say where the pages went when man
# does not look there, which man-db's manpath tells from MANPATH and PATH.
if("$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND manpath OUTPUT_VARIABLE searched ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE manpath_status)
  string(REPLACE ":" ";" searched "${searched}")
  file(REAL_PATH "${mandir}" real_mandir)
  set(found FALSE)
  foreach(folder IN LISTS searched)
    if(EXISTS "${folder}")
      file(REAL_PATH "${folder}" folder)
      if(folder STREQUAL real_mandir)
        set(found TRUE)
      endif()
    endif()
  endforeach()
  if(NOT found)
    # As the shell reads it: in single quotes, a quote as '\''.
    string(REPLACE "'" "'\\''" quoted "${mandir}")
    message(STATUS "The manual pages are in ${mandir}, where man does not look. Read them with\n"
                   "     MANPATH='${quoted}:' man kestrino\n"
                   "     MANPATH='${quoted}:' man -L pl kestrino   (po polsku)\n"
                   "   or put ${prefix}/bin on PATH (man then finds them), or add ${mandir} to MANPATH.")
  endif()
endif()
