# One warning set for every target of ours: the framework's recommended set, or the same list where the
# framework is absent (the engine-only build). Each target links it privately.
add_library(qrv_warnings INTERFACE)
if(TARGET juce::juce_recommended_warning_flags)
    target_link_libraries(qrv_warnings INTERFACE juce::juce_recommended_warning_flags)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(qrv_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
        -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        $<$<COMPILE_LANGUAGE:CXX>:
            -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(qrv_warnings INTERFACE
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing
        -Wuninitialized -Wunused-parameter -Wconversion -Wsign-compare
        -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code
        -Wcast-align -Wshift-sign-overflow -Wmissing-prototypes
        -Wnullable-to-nonnull-conversion -Wno-ignored-qualifiers -Wswitch-enum
        -Wpedantic -Wdeprecated
        $<$<COMPILE_LANGUAGE:CXX>:
            -Wzero-as-null-pointer-constant -Wunused-private-field
            -Woverloaded-virtual -Wreorder
            -Winconsistent-missing-destructor-override>)
endif()

# CI holds the tree to no warning; a player's build with another compiler is not stopped by a new one.
option(QRV_WARNINGS_AS_ERRORS "Treat warnings as errors (GCC)" OFF)
if(QRV_WARNINGS_AS_ERRORS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(qrv_warnings INTERFACE -Werror)
endif()
