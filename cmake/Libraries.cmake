# Makes the shared library NAME out of the object library NAME_objects. Sources go to the latter,
# which the tests link directly to reach what the shared library hides.
function(mcnr_add_library name)
  add_library(${name}_objects OBJECT)
  target_compile_options(${name}_objects PRIVATE -fno-exceptions -fno-rtti)
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES
    LINKER_LANGUAGE CXX VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_options(${name} PRIVATE
    LINKER:-Bsymbolic-functions LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
endfunction()

set(ZSU_BACKENDS portable)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  list(APPEND ZSU_BACKENDS avx2 avx512)
  set(ZSU_FLAGS_avx2 -mavx2)
  set(ZSU_FLAGS_avx512 -mavx512f -mavx512bw -mavx512dq -mavx512vl -mavx512vbmi)
endif()

# Adds vector kernels to TARGET: each source is compiled once per back end. With NARROW, once per
# back end up to AVX2 only, for kernels whose data fill 32-byte vectors at most (zsu/dispatch.h).
#
# Kernels are optimised in every build type. An inline function that was left out of line could
# otherwise reach the linker in its AVX-512 form and be the one copy that everybody calls.
function(zsu_add_kernels target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NARROW" "" "")
  set(backends ${ZSU_BACKENDS})
  if(arg_NARROW)
    list(REMOVE_ITEM backends avx512)
  endif()
  foreach(backend IN LISTS backends)
    string(TOUPPER ${backend} BACKEND)
    foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
      cmake_path(GET source STEM stem)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${stem}.${backend}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${source}\"\n")
      target_sources(${target} PRIVATE ${unit})
      set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_DEFINITIONS "ZSU_BACKEND=${backend};ZSU_BUILD_${BACKEND}"
        COMPILE_OPTIONS "-O3;${ZSU_FLAGS_${backend}}")
    endforeach()
  endforeach()
endfunction()
