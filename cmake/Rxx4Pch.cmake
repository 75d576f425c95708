# Precompiled headers for the toolkit's headers.
#
# A clean build spent most of its time parsing the same headers again for every
# file: the toolkit's (wxWidgets), the standard library's and, in the tests,
# GoogleTest's. Four small donor targets compile each set once; every other
# target that uses the toolkit takes the donor's header that matches it
# (REUSE_FROM), so the set is parsed four times per build rather than once per
# file. All targets of a build share one set of compile flags (build type,
# sanitizers, hardening, warnings), so a donor's header is valid for them; a
# header the compiler cannot use fails the build (-Winvalid-pch with -Werror in
# scripts/test and CI), it is never skipped silently.
#
#   rxx4_pch_base       wxBase and the standard library: the engine, the
#                       simulated unit, rxx4-flash
#   rxx4_pch_gui        the windowing headers too: the wizard and its pages
#   rxx4_pch_base_test  rxx4_pch_base and GoogleTest: the engine's tests
#   rxx4_pch_gui_test   rxx4_pch_gui and GoogleTest: the wizard's tests
#
# The window-free libraries get the base set only, so that a window header is
# never available to them without being named. Only portable headers are in the
# sets (the Windows cross build uses them too).

option(RXX4_PCH "Precompile the toolkit's and the standard library's headers" ON)
# GCC (Linux and the MinGW-w64 cross build) takes one precompiled header in
# targets whose definitions differ where the header never looks; clang (the
# fuzz build) is stricter about them, so its builds compile without.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(RXX4_PCH OFF)
endif()
# A compiler cache (ccache) caches files that use a precompiled header only
# when told that the header's macros and time stamps are in order (unless the
# environment says how sloppy it may be already).
if(RXX4_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT DEFINED ENV{CCACHE_SLOPPINESS})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(_rxx4_pch_std <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <map> <memory> <mutex> <string> <thread> <vector>)
set(_rxx4_pch_base ${_rxx4_pch_std} <wx/defs.h> <wx/string.h> <wx/arrstr.h> <wx/log.h>
    <wx/intl.h> <wx/utils.h> <wx/filename.h> <wx/regex.h> <wx/datetime.h> <wx/thread.h>)
set(_rxx4_pch_gui ${_rxx4_pch_base} <wx/app.h> <wx/button.h> <wx/choice.h> <wx/dialog.h>
    <wx/frame.h> <wx/msgdlg.h> <wx/panel.h> <wx/sizer.h> <wx/stattext.h> <wx/window.h>)
set(_rxx4_pch_test <gtest/gtest.h> <gmock/gmock.h>)

# Makes the four donors. Call once the toolkit's interface targets exist.
function(rxx4_pch_donors)
    if(NOT RXX4_PCH)
        return()
    endif()
    set(_stub ${CMAKE_BINARY_DIR}/rxx4_pch_stub.cpp)
    file(CONFIGURE OUTPUT ${_stub} CONTENT "// compiles the precompiled header only\n")
    foreach(kind base gui)
        add_library(rxx4_pch_${kind} OBJECT ${_stub})
        target_link_libraries(rxx4_pch_${kind} PRIVATE rxx4_wx${kind})
        target_precompile_headers(rxx4_pch_${kind} PRIVATE ${_rxx4_pch_${kind}})
        # The Windows tests build GoogleTest from source with flags of its own:
        # they take the plain sets.
        if(RXX4_BUILD_TESTS AND NOT WIN32)
            find_package(GTest REQUIRED)
            add_library(rxx4_pch_${kind}_test OBJECT ${_stub})
            target_link_libraries(rxx4_pch_${kind}_test PRIVATE rxx4_wx${kind} GTest::gtest
                                                                 GTest::gmock)
            target_precompile_headers(rxx4_pch_${kind}_test PRIVATE ${_rxx4_pch_${kind}}
                                                                    ${_rxx4_pch_test})
        endif()
    endforeach()
endfunction()

# Every target a target links, directly or through others (names only).
function(_rxx4_pch_closure target out)
    set(_seen ${${out}})
    set(_todo ${target})
    while(_todo)
        list(POP_FRONT _todo _t)
        if(NOT TARGET ${_t} OR _t IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_type ${_t} TYPE)
        set(_links "")
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_direct ${_t} LINK_LIBRARIES)
            if(_direct)
                list(APPEND _links ${_direct})
            endif()
        endif()
        get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
        if(_iface)
            list(APPEND _links ${_iface})
        endif()
        # Unwrap $<LINK_ONLY:a> and $<LINK_LIBRARY:FEATURE,a,b>.
        set(_names "")
        foreach(_l IN LISTS _links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
            string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,>]+,(.*)>$" "\\1" _l "${_l}")
            string(REPLACE "," ";" _l "${_l}")
            list(APPEND _names ${_l})
        endforeach()
        foreach(_l IN LISTS _names)
            if(TARGET ${_l})
                get_target_property(_alias ${_l} ALIASED_TARGET)
                if(_alias)
                    set(_l ${_alias})
                endif()
                list(APPEND _todo ${_l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Gives every C++ target below dir that uses the toolkit the donor's header that
# matches it: gui when it links the windowing toolkit, test when it links
# GoogleTest.
function(rxx4_pch_apply dir)
    if(NOT RXX4_PCH)
        return()
    endif()
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
        get_target_property(_type ${_t} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
           OR _t MATCHES "^rxx4_pch_")
            continue()
        endif()
        get_target_property(_sources ${_t} SOURCES)
        list(FILTER _sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        if(NOT _sources)
            continue()
        endif()
        set(_all "")
        _rxx4_pch_closure(${_t} _all)
        if("rxx4_wxgui" IN_LIST _all)
            set(_kind gui)
        elseif("rxx4_wxbase" IN_LIST _all)
            set(_kind base)
        else()
            continue() # no toolkit: the blob generator, the icon exporter, fixtures
        endif()
        if(RXX4_BUILD_TESTS AND NOT WIN32 AND ("GTest::gtest" IN_LIST _all OR "GTest::gmock" IN_LIST _all
                                 OR "GTest::GTest" IN_LIST _all))
            string(APPEND _kind _test)
        endif()
        target_precompile_headers(${_t} REUSE_FROM rxx4_pch_${_kind})
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_d IN LISTS _subdirs)
        rxx4_pch_apply(${_d})
    endforeach()
endfunction()
