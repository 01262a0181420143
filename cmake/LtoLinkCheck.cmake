# Warns at configure time when a GCC link-time optimised Release link would run below -O2 or without strict
# aliasing, where the optimiser has drawn wrong pictures. The link line holds the compiler flags, then the
# linker flags and the target's own link options: an executable's line ends with its own options, a
# library's with the linker flags. The last -O and the last aliasing switch on it are what the link runs
# with. `linkOptions` are the options each of `targets` gives its own link.
function(qrv_warn_of_weak_lto_links targets linkOptions)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    if(NOT CMAKE_CONFIGURATION_TYPES AND NOT CMAKE_BUILD_TYPE STREQUAL "Release")
        return()
    endif()
    list(JOIN linkOptions " " linkOptions)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        set(kind SHARED)
        if(type STREQUAL "EXECUTABLE")
            set(kind EXE)
        elseif(type STREQUAL "MODULE_LIBRARY")
            set(kind MODULE)
        endif()
        string(STRIP "${CMAKE_${kind}_LINKER_FLAGS} ${CMAKE_${kind}_LINKER_FLAGS_RELEASE}" linkerFlags)
        if(kind STREQUAL "EXE")
            set(line "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${linkerFlags} ${linkOptions}")
        else()
            set(line "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${linkOptions} ${linkerFlags}")
        endif()
        separate_arguments(line UNIX_COMMAND "${line}")

        set(level "0")  # no -O at all is -O0
        set(aliasing "")
        foreach(flag ${line})
            if(flag MATCHES "^-O(.*)$")
                set(level "${CMAKE_MATCH_1}")
            elseif(flag MATCHES "^-f(no-)?strict-aliasing$")
                set(aliasing "${flag}")
            endif()
        endforeach()
        # A bare -O is -O1 and -Og optimises as little; from -O2 up (and -Os, -Oz) the level aliases strictly.
        set(weakLevel OFF)
        if(level MATCHES "^(0|1|g|)$")
            set(weakLevel ON)
        endif()
        if(weakLevel OR aliasing STREQUAL "-fno-strict-aliasing")
            set(said "-O${level}")
            if(aliasing STREQUAL "-fno-strict-aliasing")
                string(APPEND said " -fno-strict-aliasing")
            endif()
            message(WARNING "The link-time optimised link of ${target} would run at ${said}: below -O2 or without"
                " strict aliasing GCC can draw wrong pictures from code compiled with ${linkOptions}. Take -O and"
                " -fno-strict-aliasing out of the linker flags (${linkerFlags}), or configure with -DQRV_LTO=OFF.")
        endif()
    endforeach()
endfunction()
