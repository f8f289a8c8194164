# Settings every target of the project's own code takes.
include(GNUInstallDirs)

if(POLYORB_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings (as errors when asked) for our own code; third-party headers come in as SYSTEM.
function(polyorb_target_options target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
        $<$<BOOL:${POLYORB_WARNINGS_AS_ERRORS}>:-Werror>
        # Each float operation is rounded on its own: merged vertices depend on exact bits.
        -ffp-contract=off -fno-fast-math)
endfunction()
