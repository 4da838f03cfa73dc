# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening a Debian package is built with: position-independent executables everywhere;
# for optimised builds also fortified libc calls, stack protection and a read-only GOT bound at
# start. Sanitizer and fuzz builds keep their own instrumentation (fortify needs optimisation).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
if(NOT SORTILEX_SANITIZE AND NOT SORTILEX_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
