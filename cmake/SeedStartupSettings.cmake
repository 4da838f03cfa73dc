# SPDX-License-Identifier: GPL-3.0-or-later
# Run at build time: the build folder gets the start-up settings file with the program's
# starting values, once; the program rewrites it at exit, and a later build leaves it alone.
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
