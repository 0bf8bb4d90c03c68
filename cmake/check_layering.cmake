# Fails when a file includes a project header from a folder above its own.
# cmake -DROOT=<source folder> -P check_layering.cmake
#
# Each layer lists, after "|", the folders whose headers it may include besides its own; a file belongs to the
# layer of the longest folder (or file stem) that its path starts with. docs/ARCHITECTURE.md draws it.
cmake_policy(SET CMP0007 NEW)
set(layers
  "base|base"
  "discovery/plugin_names|"
  "install/archive|base,discovery/plugin_names"
  "discovery|base,discovery/plugin_names"
  "ui|base"
  "discovery/version_list_box|base,discovery,ui,discovery/plugin_names"
  "windows|base,discovery,ui,discovery/plugin_names"
  "maintenance|base,discovery,discovery/version_list_box,ui,discovery/plugin_names"
  "install|base,discovery,discovery/version_list_box,install/archive,ui,discovery/plugin_names"
  # install/ is one ladder: page, download, messages, install, archive. Each rung sees only those below.
  "install/install_page|base,discovery,discovery/version_list_box,ui,install/install_page_ids,install/package_download,discovery/plugin_names"
  "install/package_download|base,ui,install/install_messages,install/install_package,install/archive,discovery/plugin_names"
  "install/install_messages|base,install/install_package,install/archive"
  "install/install_package|base,discovery,install/ensure_plugins_folder,install/archive,discovery/plugin_names"
  "install/ensure_plugins_folder|base"
  "install/install_page_ids|base"
  "app|base,discovery,discovery/version_list_box,install,install/install_page,install/install_messages,install/install_package,install/archive,maintenance,windows,ui,discovery/plugin_names")

function(layer_of path out)
  set(best "")
  set(best_length 0)
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" parts "${entry}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 name)
    string(LENGTH "${name}" length)
    string(FIND "${path}" "${name}" at)
    if(at EQUAL 0 AND length GREATER best_length)
      string(SUBSTRING "${path}" ${length} 1 next)
      if(next STREQUAL "/" OR next STREQUAL "." OR next STREQUAL "")
        set(best "${name}")
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(allowed_of layer out)
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" parts "${entry}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 name)
    if(name STREQUAL layer)
      list(LENGTH parts count)
      if(count GREATER 1)
        list(SUBLIST parts 1 -1 allowed)
      else()
        set(allowed "")
      endif()
      set(${out} "${name};${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(failures "")
foreach(folder base ui discovery install maintenance windows app)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    layer_of("${file}" layer)
    allowed_of("${layer}" allowed)
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()  # a generated or third-party header, not a folder of ours
      endif()
      layer_of("${header}" target)
      if(target STREQUAL "")
        continue()
      endif()
      list(FIND allowed "${target}" found)
      if(found EQUAL -1)
        string(APPEND failures "\n  ${file} (${layer}) includes ${header} (${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "A folder includes one above it:${failures}")
endif()
