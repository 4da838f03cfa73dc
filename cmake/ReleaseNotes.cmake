# SPDX-License-Identifier: GPL-3.0-or-later
# The releases CHANGELOG.md names: their versions and dates for the metainfo, and the version
# of the package built from this tree. Headings are "## X.Y.Z (YYYY-MM-DD)", newest first, with
# at most an "## Unreleased" above them. An unreleased tree gets a development version that
# sorts between the last release and PROJECT_VERSION (1.2.0~dev while the last release is
# 1.1.0, 1.1.0+dev while PROJECT_VERSION is still 1.1.0); a released top heading must be
# PROJECT_VERSION. Sets SORTILEX_PACKAGE_VERSION, SORTILEX_METAINFO_RELEASES and, when the
# headings and PROJECT_VERSION disagree, SORTILEX_RELEASE_ERROR (the package build stops on it).
function(sortilex_release_notes changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} headings REGEX "^## ")
  set(releases "")
  set(last_release "")
  set(unreleased FALSE)
  set(error "")
  set(index 0)
  foreach(heading IN LISTS headings)
    if(heading STREQUAL "## Unreleased" AND index EQUAL 0)
      set(unreleased TRUE)
    elseif(heading MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      if(NOT last_release)
        set(last_release ${CMAKE_MATCH_1})
      endif()
      string(APPEND releases
        "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>\n")
    else()
      set(error "CHANGELOG.md: \"${heading}\" is not \"## X.Y.Z (YYYY-MM-DD)\"")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()

  set(version ${PROJECT_VERSION})
  if(error)
  elseif(unreleased AND NOT last_release)
    set(version "${PROJECT_VERSION}~dev")
  elseif(unreleased AND PROJECT_VERSION VERSION_GREATER last_release)
    set(version "${PROJECT_VERSION}~dev")
  elseif(unreleased AND PROJECT_VERSION VERSION_EQUAL last_release)
    set(version "${PROJECT_VERSION}+dev")
  elseif(unreleased)
    set(error "CHANGELOG.md: version ${PROJECT_VERSION} is older than the release ${last_release}")
  elseif(NOT last_release)
    set(error "CHANGELOG.md names no release")
  elseif(NOT last_release VERSION_EQUAL PROJECT_VERSION)
    set(error "CHANGELOG.md's newest release is ${last_release}, the project's version ${PROJECT_VERSION}")
  endif()
  string(REGEX REPLACE "\n$" "" releases "${releases}")
  set(SORTILEX_PACKAGE_VERSION ${version} PARENT_SCOPE)
  set(SORTILEX_METAINFO_RELEASES "${releases}" PARENT_SCOPE)
  set(SORTILEX_RELEASE_ERROR "${error}" PARENT_SCOPE)
endfunction()
