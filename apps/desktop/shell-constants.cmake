# The constants the window shell and its page scripts share: one JSON file of the front end, which the
# scripts import, written here as a C++ header of the bridge (norvane/desktop/bridge/shell_constants.hpp)
# whenever it changes. Only whole numbers and printable ASCII texts without quotes, backslashes or
# at signs are taken.
set(shell_constants_json ${PROJECT_SOURCE_DIR}/frontend/src/shell-scripts/constants.json)
set(shell_constants_include ${CMAKE_CURRENT_BINARY_DIR}/generated-include)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shell_constants_json})

file(READ ${shell_constants_json} shell_constants)
string(JSON shell_constant_count LENGTH "${shell_constants}")
set(shell_constant_lines "")
math(EXPR shell_constant_last "${shell_constant_count} - 1")
foreach(index RANGE ${shell_constant_last})
  string(JSON name MEMBER "${shell_constants}" ${index})
  string(JSON type TYPE "${shell_constants}" ${name})
  string(JSON value GET "${shell_constants}" ${name})
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "${shell_constants_json}: \"${name}\" is not a constant's name")
  endif()
  if(type STREQUAL "STRING" AND value MATCHES "^[ -~]*$" AND NOT value MATCHES "[\"\\\\@]")
    string(APPEND shell_constant_lines "inline constexpr std::string_view ${name} = \"${value}\";\n")
  elseif(type STREQUAL "NUMBER" AND value MATCHES "^[0-9]+$")
    string(APPEND shell_constant_lines "inline constexpr std::size_t ${name} = ${value};\n")
  else()
    message(FATAL_ERROR "${shell_constants_json}: \"${name}\" is neither a plain text nor a whole number")
  endif()
endforeach()

file(CONFIGURE OUTPUT ${shell_constants_include}/norvane/desktop/bridge/shell_constants.hpp CONTENT
"#pragma once

// Generated from ${shell_constants_json}.
#include <cstddef>
#include <string_view>

namespace norvane_desktop::bridge {

${shell_constant_lines}
}  // namespace norvane_desktop::bridge
" @ONLY)
