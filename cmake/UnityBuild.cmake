# Most of a unit's compile is parsing the framework's headers: our units compile in batches that parse them
# once, several units to one compiler run (the batches and the rules that keep them safe:
# scripts/unity_groups.py). A unit in no batch compiles alone, as every unit does with the option off.
option(QRV_UNITY_BUILD "Compile our units in batches, several to one compiler run" ON)
include(${CMAKE_CURRENT_LIST_DIR}/UnityGroups.cmake)

function(qrv_unity_build target)
    if(NOT QRV_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A unit in a batch is not the compiler's main file, so GCC takes a test fixture in the unit's anonymous
    # namespace for one in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set(index 0)
    foreach(group IN LISTS QRV_UNITY_GROUPS_${target})
        separate_arguments(units UNIX_COMMAND "${group}")
        list(TRANSFORM units PREPEND "${PROJECT_SOURCE_DIR}/")
        set_property(SOURCE ${units} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${index})
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()
