# CPUBENCH_LAYOUT_SEED=N: every function in a section of its own, and LLD
# placing those sections in an order that N picks.  Where the linker puts a
# function moves its speed (alignment, cache sets, branch predictor entries),
# and one link fixes one order for the whole life of the binary, so a build
# is one sample of its layouts: bench/layouts builds and runs several.
# Included by the top-level CMakeLists.txt once cpubench_warnings, which
# every target links, exists.
set(CPUBENCH_LAYOUT_SEED "" CACHE STRING
  "Link with the functions shuffled by LLD in the order of this seed (1 or more); empty for the linker's own order")

if(NOT CPUBENCH_LAYOUT_SEED STREQUAL "")
  string(LENGTH "${CPUBENCH_LAYOUT_SEED}" cpubench_seed_length)
  # LLD takes 0 for a fresh random order at every link, which no build
  # could repeat; and it reads the seed as a 32-bit number.
  if(NOT CPUBENCH_LAYOUT_SEED MATCHES "^[1-9][0-9]*$"
      OR cpubench_seed_length GREATER 9)
    message(FATAL_ERROR "CPUBENCH_LAYOUT_SEED must be a whole number from 1 "
      "to 999999999, not '${CPUBENCH_LAYOUT_SEED}' (leave it empty for the "
      "linker's own order)")
  endif()
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION
      AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "CPUBENCH_LAYOUT_SEED links with LLD, which cannot "
      "link GCC's link-time optimisation objects: turn "
      "CMAKE_INTERPROCEDURAL_OPTIMIZATION off, or build with Clang")
  endif()

  find_program(CPUBENCH_LLD NAMES ld.lld)
  if(NOT CPUBENCH_LLD)
    message(FATAL_ERROR "CPUBENCH_LAYOUT_SEED needs LLD (ld.lld), which was "
      "not found: install Debian's lld package, or leave "
      "CPUBENCH_LAYOUT_SEED empty")
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # --ld-path wins over -fuse-ld, and a toolchain file may set its own
    # (the softfp ones do); this one comes later and wins over that.
    set(cpubench_lld_options -fuse-ld=lld "--ld-path=${CPUBENCH_LLD}")
  else()
    # A cross GCC looks for ld.lld only among its own programs and under
    # its target's prefix: give it a folder that holds one.
    set(cpubench_lld_dir ${PROJECT_BINARY_DIR}/lld)
    file(MAKE_DIRECTORY ${cpubench_lld_dir})
    file(CREATE_LINK ${CPUBENCH_LLD} ${cpubench_lld_dir}/ld.lld SYMBOLIC)
    set(cpubench_lld_options -fuse-ld=lld -B${cpubench_lld_dir}/)
  endif()
  set(cpubench_shuffle
    "LINKER:--shuffle-sections=.text.*=${CPUBENCH_LAYOUT_SEED}")

  # check_linker_flag sets the link options of its test to its argument,
  # so the linker's options travel in it too.
  check_linker_flag(CXX "${cpubench_lld_options};${cpubench_shuffle}"
    CPUBENCH_HAVE_SHUFFLE_${CPUBENCH_LAYOUT_SEED})
  if(NOT CPUBENCH_HAVE_SHUFFLE_${CPUBENCH_LAYOUT_SEED})
    message(FATAL_ERROR "CPUBENCH_LAYOUT_SEED needs LLD 14 or later, and "
      "${CPUBENCH_LLD} cannot link this compiler's programs with "
      "--shuffle-sections=.text.*=${CPUBENCH_LAYOUT_SEED} (see "
      "CMakeFiles/CMakeError.log): install Debian's lld package, or leave "
      "CPUBENCH_LAYOUT_SEED empty")
  endif()

  target_compile_options(cpubench_warnings INTERFACE -ffunction-sections)
  # At the link too, for the code that link-time optimisation generates
  # there.
  target_link_options(cpubench_warnings INTERFACE -ffunction-sections
    ${cpubench_lld_options} "${cpubench_shuffle}")
endif()
