# The names of a bundle's files, shared by the configure step and the table
# writer: a file's resource name, the 32-bit hash the lookup switches on, and
# the check that no two files of a bundle share either.

# Letters, digits and '_' stay, each '.' becomes '_', everything else goes.
function(orvl_resource_name file out)
  string(REPLACE "." "_" name "${file}")
  string(REGEX REPLACE "[^A-Za-z0-9_]" "" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# h = 31 h + b over the name's bytes, unsigned 32-bit and wrapping.
function(orvl_resource_hash name out)
  string(HEX "${name}" hex)
  string(LENGTH "${hex}" digits)
  set(h 0)
  set(i 0)
  while(i LESS digits)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    math(EXPR h "(${h} * 31 + 0x${byte}) % 4294967296")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} ${h} PARENT_SCOPE)
endfunction()

# Stops with an error when two of the files (paths; their last part is the
# file name) give one resource name, one hash, or an empty name.
function(orvl_bundle_check bundle)
  set(names "")
  set(hashes "")
  set(files "")
  foreach(path ${ARGN})
    get_filename_component(file "${path}" NAME)
    orvl_resource_name("${file}" name)
    if(name STREQUAL "")
      message(FATAL_ERROR "bundle ${bundle}: \"${file}\" gives an empty resource name")
    endif()
    orvl_resource_hash("${name}" h)
    list(FIND names "${name}" seen)
    if(NOT seen EQUAL -1)
      list(GET files ${seen} other)
      message(FATAL_ERROR "bundle ${bundle}: \"${file}\" and \"${other}\" give the same resource name ${name}")
    endif()
    list(FIND hashes "${h}" seen)
    if(NOT seen EQUAL -1)
      list(GET files ${seen} other)
      message(FATAL_ERROR "bundle ${bundle}: \"${file}\" and \"${other}\" give the same hash ${h}")
    endif()
    list(APPEND names "${name}")
    list(APPEND hashes "${h}")
    list(APPEND files "${file}")
  endforeach()
endfunction()
