# The version block that each program carries in its ELF section ".ohm.version",
# read back at run time by TProjectInfo (src/framework/uProjectInfo.cpp).
#
# Layout (our own): the magic "OHMVERSION1\0", then "Key\0Value\0" pairs in UTF-8,
# then one more "\0" where the next key would start.
#
#   ohm_embed_project_info(<target>
#                          INTERNAL_NAME <name>
#                          FILE_DESCRIPTION <text>
#                          [ORIGINAL_FILENAME <file name>]   # default: the target's output file name
#                          [VERSION <x[.y[.z[.w]]]>])         # default: PROJECT_VERSION
#
# The block is a compiled array, not a linker script or objcopy step, so every
# toolchain that builds the program also embeds it. The target gets the compile
# definition OHM_EMBEDDED_INTERNAL_NAME="<name>" so that its own code (and the tests)
# can tell that the block is there.

set(OHM_PRODUCT_NAME "Ohmbridge" CACHE STRING "ProductName of the embedded version block")
set(OHM_COMPANY_NAME "Torvek" CACHE STRING "CompanyName of the embedded version block")
set(OHM_AUTHOR "Torvek" CACHE STRING "Author of the embedded version block")
set(OHM_EMAIL "ohmbridge@torvek.invalid" CACHE STRING "EMail of the embedded version block")
set(OHM_WEB "https://torvek.invalid/ohmbridge/" CACHE STRING
    "Web address of the program (version.txt and the release archive are found there)")
set(OHM_LEGAL_COPYRIGHT "Copyright © 2026 Torvek" CACHE STRING "LegalCopyright of the embedded version block")
set(OHM_LEGAL_TRADEMARKS "" CACHE STRING "LegalTrademarks of the embedded version block")

# Appends "<Key>\0<Value>\0" as hexadecimal digits to the variable named by out_var.
function(_ohm_project_info_pair out_var key value)
  string(HEX "${key}" key_hex)
  string(HEX "${value}" value_hex)
  set(${out_var} "${${out_var}}${key_hex}00${value_hex}00" PARENT_SCOPE)
endfunction()

function(ohm_embed_project_info target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "INTERNAL_NAME;FILE_DESCRIPTION;ORIGINAL_FILENAME;VERSION" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ohm_embed_project_info: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "ohm_embed_project_info: ${target} is not a target")
  endif()
  if(ARG_INTERNAL_NAME STREQUAL "")
    message(FATAL_ERROR "ohm_embed_project_info(${target}): INTERNAL_NAME is required")
  endif()
  if(NOT ARG_INTERNAL_NAME MATCHES "^[A-Za-z0-9_.+-]+$")
    # It names the options file, the log and folders: keep it a plain file name.
    message(FATAL_ERROR "ohm_embed_project_info(${target}): INTERNAL_NAME '${ARG_INTERNAL_NAME}' "
                        "may hold only letters, digits and _ . + -")
  endif()

  set(version "${ARG_VERSION}")
  if(version STREQUAL "")
    set(version "${PROJECT_VERSION}")
  endif()
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "ohm_embed_project_info(${target}): version '${version}' is not 1 to 4 numbers joined by '.'")
  endif()
  # The file version always has four numbers; missing ones are 0.
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts "." file_version)

  set(original_filename "${ARG_ORIGINAL_FILENAME}")
  if(original_filename STREQUAL "")
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
      set(output_name ${target})
    endif()
    set(original_filename "${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
  endif()

  set(web "${OHM_WEB}")
  if(NOT web STREQUAL "" AND NOT web MATCHES "/$")
    string(APPEND web "/")
  endif()

  # string(TIMESTAMP) honours SOURCE_DATE_EPOCH, so a reproducible build sets that.
  # Without it the release time is the time this build tree was configured.
  string(TIMESTAMP release "%Y-%m-%d %H:%M:%S" UTC)

  string(HEX "OHMVERSION1" hex)
  string(APPEND hex "00")
  _ohm_project_info_pair(hex "FileVersion" "${file_version}")
  _ohm_project_info_pair(hex "FileDescription" "${ARG_FILE_DESCRIPTION}")
  _ohm_project_info_pair(hex "LegalCopyright" "${OHM_LEGAL_COPYRIGHT}")
  _ohm_project_info_pair(hex "CompanyName" "${OHM_COMPANY_NAME}")
  _ohm_project_info_pair(hex "InternalName" "${ARG_INTERNAL_NAME}")
  _ohm_project_info_pair(hex "LegalTrademarks" "${OHM_LEGAL_TRADEMARKS}")
  _ohm_project_info_pair(hex "OriginalFilename" "${original_filename}")
  _ohm_project_info_pair(hex "ProductName" "${OHM_PRODUCT_NAME}")
  _ohm_project_info_pair(hex "ProductVersion" "${version}")
  _ohm_project_info_pair(hex "Author" "${OHM_AUTHOR}")
  _ohm_project_info_pair(hex "EMail" "${OHM_EMAIL}")
  _ohm_project_info_pair(hex "Release" "${release}")
  _ohm_project_info_pair(hex "Web" "${web}")
  string(APPEND hex "00")

  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 sixteen_bytes)
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_project_info.cpp")
  set(content [=[// Generated by ohm_embed_project_info() for @target@; edits are lost at the next configure.
// The version block of the program, read back by TProjectInfo from the ELF section.
// "used" keeps the unreferenced array in the object file, "retain" keeps the section
// through the linker's --gc-sections.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define OHM_RETAIN retain,
#endif
#endif
#ifndef OHM_RETAIN
#define OHM_RETAIN
#endif

namespace {
__attribute__((section(".ohm.version"), used, OHM_RETAIN aligned(1)))
const unsigned char OhmVersionBlock[] = {
    @bytes@
};
}  // namespace
]=])
  # Rewritten only when the text changed; the release time makes that every configure
  # run unless SOURCE_DATE_EPOCH is set.
  file(CONFIGURE OUTPUT "${source}" CONTENT "${content}" @ONLY)

  target_sources(${target} PRIVATE "${source}")
  target_compile_definitions(${target} PRIVATE OHM_EMBEDDED_INTERNAL_NAME="${ARG_INTERNAL_NAME}")
endfunction()
