# One warning set for every target of ours; SHMUP_WERROR turns it into errors (CI does).
add_library(shmup_warnings INTERFACE)
target_compile_options(shmup_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual -Wformat=2
    -Wimplicit-fallthrough -Wold-style-cast -Wuseless-cast
    $<$<BOOL:${SHMUP_WERROR}>:-Werror>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang has no -Wuseless-cast
    target_compile_options(shmup_warnings INTERFACE -Wno-unknown-warning-option)
endif()
