# Embeds configuration/*.json into quorvane_host as byte arrays
# (`quorvane::host::embedded_<name>_json()`), so the executable carries its
# grant and identity and reads them once. Editing a file re-runs the step.
function(quorvane_embed_configuration target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  foreach(name application grant)
    set(src ${CMAKE_SOURCE_DIR}/configuration/${name}.json)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(READ ${src} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    file(CONFIGURE OUTPUT ${out_dir}/${name}_json.cpp CONTENT
"// Generated from configuration/${name}.json; do not edit.
#include <string_view>
namespace quorvane::host {
namespace { constexpr unsigned char kBytes[] = {${bytes}}; }
std::string_view embedded_${name}_json() {
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}
}  // namespace quorvane::host
" @ONLY)
    target_sources(${target} PRIVATE ${out_dir}/${name}_json.cpp)
  endforeach()
endfunction()
