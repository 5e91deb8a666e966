# The layers of src/ as the compiler sees them. A layer's headers are reached as "layer/name.h", but not
# through src/ itself: each layer gets a folder of its own in the build tree holding one link, named after
# the layer, to what it shows the layers that link it. A target therefore finds the headers of the layers
# it links (their folders come with them, as PUBLIC include directories) and of no other: an include of a
# higher layer, or of a layer it does not link, fails to compile. tests/layers/ proves it in CTest.
#
#   build/layers/<layer>/<layer>          -> src/<layer>            the whole folder, or
#   build/layers/<layer>/<layer>/<h>.h    -> src/<layer>/<h>.h      one link per public header (PUBLIC_ONLY)
#   build/layers/<layer>-private/<layer>  -> src/<layer>            the layer's own view, internals included
set(TESSARINE_LAYER_VIEWS "${PROJECT_BINARY_DIR}/layers")

# tessarine_layer(<target> <layer> [PUBLIC_ONLY]): gives <target> the headers of src/<layer>/ and shows the
# targets that link it only its public ones. With PUBLIC_ONLY, those are the headers directly in
# src/<layer>/; its subfolders (internal/, the ports) stay the layer's own.
function(tessarine_layer target layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PUBLIC_ONLY" "" "")
  set(source "${PROJECT_SOURCE_DIR}/src/${layer}")
  set(view "${TESSARINE_LAYER_VIEWS}/${layer}")
  file(REMOVE_RECURSE "${view}" "${view}-private")
  if(arg_PUBLIC_ONLY)
    file(MAKE_DIRECTORY "${view}/${layer}")
    # The public headers are exactly the files at the top of the folder, so a new one needs no listing.
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*.h")
    foreach(header IN LISTS headers)
      file(CREATE_LINK "${source}/${header}" "${view}/${layer}/${header}" COPY_ON_ERROR SYMBOLIC)
    endforeach()
    file(MAKE_DIRECTORY "${view}-private")
    file(CREATE_LINK "${source}" "${view}-private/${layer}" COPY_ON_ERROR SYMBOLIC)
    target_include_directories(${target} PRIVATE "${view}-private")
    # The layer's internals, for its own tests and benchmarks only.
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE "${view}-private")
  else()
    file(MAKE_DIRECTORY "${view}")
    file(CREATE_LINK "${source}" "${view}/${layer}" COPY_ON_ERROR SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${view}")
endfunction()
