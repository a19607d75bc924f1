# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# brelix_add_hardening(<interface target>)
#
# Puts on the target each hardening flag that the caller's own flags leave unset. A flag counts
# as set when CMAKE_CXX_FLAGS (or, for the linker, CMAKE_EXE_LINKER_FLAGS) already names it in
# any form, turned off included: -U_FORTIFY_SOURCE or -fno-stack-protector is the caller's
# choice too. For example, with CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3" the target gets everything but
# _FORTIFY_SOURCE, which stays at 3 and is never redefined.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

function(brelix_caller_sets regex out)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${BRELIX_BUILD_TYPE_UPPER}}" MATCHES "${regex}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(brelix_add_hardening target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" BRELIX_BUILD_TYPE_UPPER)
  target_compile_options(${target} INTERFACE -Wformat -Werror=format-security)

  brelix_caller_sets("-f(no-)?stack-protector" set)
  if(NOT set)
    target_compile_options(${target} INTERFACE -fstack-protector-strong)
  endif()
  # Control-flow protection has a flag of its own on each processor family; clang accepts the
  # other family's flag with a mere warning, so each is tried only where it belongs.
  set(flags -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    list(APPEND flags -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND flags -mbranch-protection=standard)
  endif()
  foreach(flag ${flags})
    string(REGEX REPLACE "^-f|=.*$" "" stem ${flag})
    string(REGEX REPLACE "^-m" "" stem ${stem})
    brelix_caller_sets("-[fm](no-)?${stem}" set)
    string(MAKE_C_IDENTIFIER "BRELIX_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(NOT set AND ${supported})
      target_compile_options(${target} INTERFACE ${flag})
    endif()
  endforeach()
  brelix_caller_sets("_FORTIFY_SOURCE" set)
  if(NOT set)
    # Fortified calls need an optimising build.
    target_compile_definitions(${target} INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()

  set(link_flags "${CMAKE_EXE_LINKER_FLAGS}")
  if(NOT link_flags MATCHES "-z[ ,]*(no)?relro")
    target_link_options(${target} INTERFACE LINKER:-z,relro)
  endif()
  if(NOT link_flags MATCHES "-z[ ,]*(now|lazy)")
    target_link_options(${target} INTERFACE LINKER:-z,now)
  endif()
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
endfunction()
