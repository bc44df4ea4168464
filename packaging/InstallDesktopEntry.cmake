# Writes the desktop's entry for the install under way and installs it: it
# names the program by its path under the prefix the install goes to,
# known only now (cmake --install --prefix), so that the desktop's menu
# starts it also where that prefix's bin folder is not on PATH.
# Set by the install rule before: MERROW_DESKTOP_ENTRY_TEMPLATE (the entry
# with @MERROW_EXEC@ for the program) and MERROW_DESKTOP_ENTRY (where the
# entry is written before it is installed).
set(program "${CMAKE_INSTALL_PREFIX}/bin/Merrow")
string(REPLACE "%" "%%" program "${program}")
# A path with a character the Exec key reserves is quoted; inside the
# quotes a backslash, double quote, backquote or dollar sign is escaped,
# and the backslashes so written are escaped again as the entry's strings
# escape them.
if(program MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\\\\\" program "${program}")
  string(REPLACE "\"" "\\\\\"" program "${program}")
  string(REPLACE "`" "\\\\`" program "${program}")
  string(REPLACE "$" "\\\\$" program "${program}")
  set(program "\"${program}\"")
endif()
set(MERROW_EXEC "${program}")
configure_file("${MERROW_DESKTOP_ENTRY_TEMPLATE}" "${MERROW_DESKTOP_ENTRY}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${MERROW_DESKTOP_ENTRY}")
