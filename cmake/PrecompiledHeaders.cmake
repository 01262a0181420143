# Most of each unit's compile is parsing the framework's module headers: the units that include them read
# them from one precompiled header per set of flags instead. The sources keep their own includes; the
# precompiled header is only a faster way to read the same headers.
option(QRV_PRECOMPILE_HEADERS "Precompile the framework's module headers" ON)

# The framework modules our own code includes (the plug-in client's header stays out: only its wrappers
# include it, with macros set before it).
set(QRV_FRAMEWORK_HEADERS
    <juce_core/juce_core.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h>)

# Gives `target` the precompiled framework headers, or with REUSE_FROM `other` the ones `other` compiles:
# only where the two compile with the same flags. GCC parses the headers again, silently, when a precompiled
# header's flags differ from the unit's: -Winvalid-pch makes that a warning (an error in CI).
function(qrv_precompile_framework_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "REUSE_FROM" "")
    if(NOT QRV_PRECOMPILE_HEADERS)
        return()
    endif()
    if(arg_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
    else()
        target_precompile_headers(${target} PRIVATE ${QRV_FRAMEWORK_HEADERS})
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Winvalid-pch)
    endif()
endfunction()
