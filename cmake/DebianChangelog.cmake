# SPDX-License-Identifier: GPL-3.0-or-later
# Run at build time: CHANGELOG.md as the package's gzipped Debian changelog.
# -D CHANGELOG, AWK_SCRIPT, OUTPUT, PACKAGE, MAINTAINER, UNRELEASED_VERSION, TODAY.
execute_process(
  COMMAND awk -v package=${PACKAGE} -v maintainer=${MAINTAINER}
    -v unreleased_version=${UNRELEASED_VERSION} -v today=${TODAY} -f ${AWK_SCRIPT} ${CHANGELOG}
  OUTPUT_FILE ${OUTPUT}.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "CHANGELOG.md cannot be made into a Debian changelog")
endif()
execute_process(COMMAND gzip -9n -c ${OUTPUT}.txt OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}.txt")
endif()
