# Embeds the built interface (interface/dist) into quorvane_host. The step runs
# at every build and rewrites the generated unit only when a file changed;
# without a built interface a small fallback page is embedded instead.
set(QUORVANE_DIST_DIR ${CMAKE_SOURCE_DIR}/interface/dist)
set(quorvane_assets_cpp ${CMAKE_CURRENT_BINARY_DIR}/embedded/embedded_assets.cpp)
add_custom_target(quorvane_embed_assets
  COMMAND ${CMAKE_COMMAND} -DDIR=${QUORVANE_DIST_DIR}
          -DFALLBACK=${CMAKE_CURRENT_SOURCE_DIR}/assets/fallback
          -DOUT=${quorvane_assets_cpp} -DFUNCTION=quorvane::host::embedded_assets
          -P ${CMAKE_SOURCE_DIR}/tools/embed-assets
  BYPRODUCTS ${quorvane_assets_cpp}
  COMMENT "Embedding the interface"
  VERBATIM)
target_sources(quorvane_host PRIVATE ${quorvane_assets_cpp})
set_source_files_properties(${quorvane_assets_cpp} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
add_dependencies(quorvane_host quorvane_embed_assets)

# Where WebKitGTK keeps its helper processes; their absence means no web view.
pkg_get_variable(QUORVANE_WEBKIT_LIBDIR webkit2gtk-4.1 libdir)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/window/webview_runtime.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUORVANE_WEBKIT_HELPER_DIR=\"${QUORVANE_WEBKIT_LIBDIR}/webkit2gtk-4.1\"")
