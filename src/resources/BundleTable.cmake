# cmake -DNAMESPACE=<bundle> -DHEADER=<include> -DLIST=<file> -DOUTPUT=<file.cpp> -P BundleTable.cmake
# Writes a bundle's tables: namedResourceList and originalFilenames in the
# order of the paths in LIST (one a line), their length, and getNamedResource, one case per file's
# hash. The arrays themselves come from EmbedFile.cmake. Fails when two files
# clash (BundleNames.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/BundleNames.cmake)
file(STRINGS "${LIST}" FILES)
if(NOT FILES)
  message(FATAL_ERROR "bundle ${NAMESPACE} has no files")
endif()
orvl_bundle_check(${NAMESPACE} ${FILES})

set(decls "")
set(names "")
set(originals "")
set(cases "")
set(count 0)
foreach(path ${FILES})
  get_filename_component(file "${path}" NAME)
  orvl_resource_name("${file}" name)
  orvl_resource_hash("${name}" h)
  string(APPEND decls "extern const unsigned char ${name}[];\nextern const int ${name}Size;\n")
  string(APPEND names "    \"${name}\",\n")
  string(APPEND originals "    \"${file}\",\n")
  string(APPEND cases "    case ${h}u:\n        size = ${name}Size;\n        return reinterpret_cast<const char*>(${name});\n")
  math(EXPR count "${count} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
  "// Made at build time: the name tables and the lookup of the bundle ${NAMESPACE}.\n"
  "#include \"${HEADER}\"\n"
  "namespace ${NAMESPACE} {\n"
  "${decls}"
  "const char* const namedResourceList[] = {\n${names}};\n"
  "const char* const originalFilenames[] = {\n${originals}};\n"
  "const int namedResourceListSize = ${count};\n"
  "const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes) {\n"
  "    dataSizeInBytes = 0;\n"
  "    if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)\n"
  "        return nullptr;\n"
  "    unsigned int hash = 0;\n"
  "    for (const char* c = resourceNameUTF8; *c != 0; ++c)\n"
  "        hash = 31u * hash + static_cast<unsigned char>(*c);\n"
  "    int& size = dataSizeInBytes;\n"
  "    switch (hash) {\n"
  "${cases}"
  "    default:\n"
  "        return nullptr;\n"
  "    }\n"
  "}\n"
  "}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
