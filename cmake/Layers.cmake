# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the program as libraries, each with an include root of its own that holds only
# its folder: a layer sees the headers of the layers it links and never those above it, so the
# build itself keeps the dependencies pointing one way (crypto <- app <- keys <- container <-
# sign <- the programs).

# The include root of a folder of src/: a directory in the build tree with a link to it.
function(tamrel_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# tamrel_layer(target folder [layers it uses...]): a static library of src/<folder>/*.cpp.
function(tamrel_layer target folder)
  tamrel_include_root(${folder} root)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${target} STATIC ${sources})
  # libtamrel.so links the layers: their code must be position independent.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ARGN})
  tamrel_warnings(${target})
endfunction()
