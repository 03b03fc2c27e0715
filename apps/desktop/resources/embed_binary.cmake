# Writes a C++ source that holds one file's bytes and answers them from a function of the bridge:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DHEADER=<include> -DFUNCTION=<name> -P embed_binary.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.
#include \"${HEADER}\"

namespace norvane_desktop::bridge {
namespace {
constexpr unsigned char ${FUNCTION}_bytes[] = {
    ${bytes}
};
}  // namespace

std::span<const unsigned char> ${FUNCTION}() { return ${FUNCTION}_bytes; }

}  // namespace norvane_desktop::bridge
")
