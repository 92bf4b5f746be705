# Settings shared by everything that this project compiles.

set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Results are exact to the bit, so the compiler may neither fuse nor reorder float operations.
add_compile_options(-mavx -mpopcnt -ffp-contract=off -fno-math-errno -Wall -Wextra -Wpedantic -Wshadow)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Generic tuning would split every unaligned 32-byte access in two.
  add_compile_options(-mno-avx256-split-unaligned-load -mno-avx256-split-unaligned-store)
endif()
if(VYXKQ_WERROR)
  add_compile_options(-Werror)
endif()

if(VYXKQ_SANITIZERS)
  # The two checks left out need run-time type information, which the library does not have.
  add_compile_options(-fsanitize=${VYXKQ_SANITIZERS} -fno-sanitize=function,vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=${VYXKQ_SANITIZERS})
endif()

if(MINGW)
  # The compiler spills 32-byte vectors to a stack that is only 16-byte aligned.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
  add_link_options(-static)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
endif()
