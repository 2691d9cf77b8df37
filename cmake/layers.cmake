# The layers, lowest first, and the folders each may include: its own and
# those listed after it. Read by the layers check and by the build.
set(closure_layers text os publish report settings run)
set(allowed_text "text")
set(allowed_os "os;text")
set(allowed_publish "publish;os;text")
set(allowed_report "report;text")
set(allowed_settings "settings;report;publish;os;text")
set(allowed_run "run;settings;report;publish;os;text")

# Gives `target` the headers of `layer` as "<layer>/<name>.h", and nothing
# else of src/: code sees a layer's headers only by linking its library.
# Each header gets a forwarding header in <build>/include/<layer>/<layer>/
# that includes the real one by its full path, so that diagnostics and
# quoted includes inside it work from the source tree. Forwarders are written
# only when they change, and those of removed headers are removed.
function(closure_layer_headers target layer)
  set(base "${PROJECT_BINARY_DIR}/include/${layer}")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${layer}/*.h")
  set(wanted "")
  foreach(header ${headers})
    get_filename_component(name "${header}" NAME)
    set(forwarder "${base}/${layer}/${name}")
    list(APPEND wanted "${forwarder}")
    set(content "#include \"${header}\"\n")
    set(old "")
    if(EXISTS "${forwarder}")
      file(READ "${forwarder}" old)
    endif()
    if(NOT old STREQUAL content)
      file(WRITE "${forwarder}" "${content}")
    endif()
  endforeach()
  file(GLOB existing "${base}/${layer}/*")
  foreach(forwarder ${existing})
    if(NOT forwarder IN_LIST wanted)
      file(REMOVE "${forwarder}")
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC "${base}")
endfunction()
