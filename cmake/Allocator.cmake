# The allocator linked into the console's executable (see
# src/host/AllocatorOptions.cpp). A sanitized build keeps the sanitizers' own
# allocator: configure it with -DQUILLANE_JEMALLOC=OFF.
option(QUILLANE_JEMALLOC "Link jemalloc into the console's executable" ON)
if(QUILLANE_JEMALLOC)
  find_library(QUILLANE_JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
endif()

# quillane_use_jemalloc(<target>): links jemalloc and its options into an
# executable, when the build uses it.
function(quillane_use_jemalloc target)
  if(QUILLANE_JEMALLOC)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/host/AllocatorOptions.cpp)
    target_link_libraries(${target} PRIVATE ${QUILLANE_JEMALLOC_LIBRARY})
  endif()
endfunction()
