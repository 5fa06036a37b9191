# Source lists are globbed per folder so that a new file in a subsystem needs no edit here.
function(vistarel_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  list(SORT _files)
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
