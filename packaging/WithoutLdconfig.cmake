# Run by cpack once it has written the Debian package
# (CPACK_POST_BUILD_SCRIPTS). CPack gives a package with shared libraries
# under /usr/lib a postinst and a postrm that run ldconfig. Merrow's
# libraries are its own, in /usr/lib/merrow, which the loader's cache does
# not list: each program finds them through its run path. The scripts would
# do nothing for them, and the postrm alone would leave a removed package
# listed (in the "rc" state) until it is purged. The package is built again
# from its own tree without the two scripts.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  foreach(script postinst postrm)
    if(NOT EXISTS "${tree}/DEBIAN/${script}")
      continue()
    endif()
    # Only a script that does nothing but call ldconfig goes.
    file(STRINGS "${tree}/DEBIAN/${script}" lines)
    list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
    if(lines)
      message(FATAL_ERROR "the ${script} of ${package} does more than run ldconfig: ${lines}")
    endif()
    file(REMOVE "${tree}/DEBIAN/${script}")
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not build ${package} again")
  endif()
endforeach()
