# Settings every target of the project's own code takes.
include(GNUInstallDirs)

# The atlas resampler's portable code alone, without its SSE2 and AVX2 paths: the code every other
# processor runs, built and tested on x86-64 too. It gives the same atlas bytes.
option(POLYORB_PORTABLE "Build the atlas resampler without SSE2 or AVX2 code" OFF)

if(POLYORB_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings (as errors when asked) for our own code; third-party headers come in as SYSTEM.
# Each float operation is rounded on its own: merged vertices depend on exact bits, so no
# contraction into fused multiply-adds and no fast math. The code is for Linux with GCC or Clang.
function(polyorb_target_options target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
        $<$<BOOL:${POLYORB_WARNINGS_AS_ERRORS}>:-Werror>
        -ffp-contract=off -fno-fast-math)
endfunction()
