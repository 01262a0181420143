# The plug-in and its shared code. The shared-code target (Quorvane91) is what the
# Standalone and VST3 wrappers, the tests and the benchmarks all link.
juce_add_plugin(Quorvane91
    PRODUCT_NAME "Quorvane 91"
    COMPANY_NAME "Quorvane"
    BUNDLE_ID com.quorvane.quorvane91
    PLUGIN_MANUFACTURER_CODE Qrvn
    PLUGIN_CODE Qv91
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS Standalone VST3)

file(GLOB_RECURSE QRV_APP_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/ui/*.cpp
    ${PROJECT_SOURCE_DIR}/ui3d/*.cpp)
target_sources(Quorvane91 PRIVATE ${QRV_APP_SOURCES})
target_include_directories(Quorvane91 PUBLIC ${PROJECT_SOURCE_DIR})

target_compile_definitions(Quorvane91
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

# The modules are linked privately so that their sources compile once, into this library; targets
# that link it (tests, benchmarks) get only the module headers and the JUCE definitions it exports.
target_link_libraries(Quorvane91
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_plugin_client
        juce::juce_dsp
        juce::juce_recommended_config_flags
        qrv_warnings
    PUBLIC
        qrv_engine)
target_include_directories(Quorvane91 INTERFACE $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)

# The framework's own sources: its modules in the shared code and the format wrappers in the artefacts.
file(GLOB QRV_FRAMEWORK_UNITS ${JUCE_MODULES_DIR}/*/*.cpp)

# The framework's own sources, and ours that open its X11 classes, set macros before their includes: they
# read the headers themselves.
qrv_precompile_framework_headers(Quorvane91)
qrv_unity_build(Quorvane91)
set_source_files_properties(${QRV_FRAMEWORK_UNITS} ${PROJECT_SOURCE_DIR}/ui3d/core/WindowSystemQueue.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# The framework's listener lists hold a local iterator's address only while it lives, which GCC 12 takes for a
# dangling pointer: the framework's own sources compile without that one check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(SOURCE ${QRV_FRAMEWORK_UNITS} APPEND PROPERTY COMPILE_OPTIONS -Wno-dangling-pointer)
endif()

# The framework opens the X11 library itself and closes it when the application quits, before the leak
# check at exit runs: what the library still holds then looks leaked, from a module no stack can name.
# Linked here, the library stays mapped to the end, so its own data still holds those blocks.
if(QRV_SANITIZE)
    target_link_options(Quorvane91_Standalone PRIVATE "LINKER:--push-state,--no-as-needed,-lX11,--pop-state")
endif()

# Link-time optimisation for what ships only, and of our own code only. The shared code keeps ordinary
# object code beside its intermediate form (fat objects), so the tests and benchmarks link it as it is
# instead of re-optimising it once per executable; the partitions compile in parallel on the build's cores.
# The framework's sources compile to ordinary object code alone: re-optimising the whole framework at each
# shipped link cost most of the build's time.
# (GCC only: the clang of Debian 12 cannot keep fat objects.)
# The linker's plug-in re-optimises any object that carries the intermediate form, asked or not: whatever
# else links the shared code says -fno-lto to take the ordinary code. A target that means to link the
# intermediate form sets QRV_LINKS_LTO.
# That re-optimisation runs at the link's own optimisation level and aliasing rules, not the compile's, and
# GCC 12 has drawn wrong pictures from a link below the compile's. The shared code compiles at the
# framework's Release level, which comes after the build's own flags; the artefacts compile and link at
# that level too, with its strict aliasing said outright.
if(QRV_LTO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(QRV_LTO_ARTEFACTS Quorvane91_Standalone Quorvane91_VST3)
    get_target_property(qrvFrameworkConfig juce::juce_recommended_config_flags INTERFACE_COMPILE_OPTIONS)
    string(REGEX MATCH "CONFIG:Release>:(-O[^;>]*)" qrvFrameworkRelease "${qrvFrameworkConfig}")
    set(QRV_LTO_OPTIMISATION ${CMAKE_MATCH_1} -fstrict-aliasing)
    target_compile_options(Quorvane91 PRIVATE "$<$<CONFIG:Release>:-flto=auto;-ffat-lto-objects>")
    set_property(SOURCE ${QRV_FRAMEWORK_UNITS} APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Release>:-fno-lto>)
    target_link_options(Quorvane91 INTERFACE
        "$<$<AND:$<CONFIG:Release>,$<NOT:$<BOOL:$<TARGET_PROPERTY:QRV_LINKS_LTO>>>>:-fno-lto>")
    foreach(artefact ${QRV_LTO_ARTEFACTS})
        set_target_properties(${artefact} PROPERTIES QRV_LINKS_LTO ON)
        target_compile_options(${artefact} PRIVATE "$<$<CONFIG:Release>:-flto=auto;${QRV_LTO_OPTIMISATION}>")
        target_link_options(${artefact} PRIVATE "$<$<CONFIG:Release>:-flto=auto;${QRV_LTO_OPTIMISATION}>")
    endforeach()
    # The VST3 SDK's string class copies with a bound that the link-time optimiser takes for an overflow.
    target_link_options(Quorvane91_VST3 PRIVATE $<$<CONFIG:Release>:-Wno-stringop-overflow>)
    qrv_warn_of_weak_lto_links("${QRV_LTO_ARTEFACTS}" "${QRV_LTO_OPTIMISATION}")
endif()

# `cmake --install build` puts the standalone and the VST3 bundle where Linux hosts look for them: under the
# prefix (bin/ and lib/vst3/), except that a user who is not root gets the system prefix (/usr/local, the
# default) turned into their own ~/.local/bin and ~/.vst3. QRV_VST3_INSTALL_DIR names another VST3 folder.
set(QRV_VST3_INSTALL_DIR "" CACHE PATH "VST3 folder for cmake --install (empty: chosen at install time)")
install(CODE "
    execute_process(COMMAND id -u OUTPUT_VARIABLE qrvUid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(qrvBin \"\${CMAKE_INSTALL_PREFIX}/bin\")
    set(qrvVst3 \"\${CMAKE_INSTALL_PREFIX}/lib/vst3\")
    if(NOT qrvUid STREQUAL \"0\" AND CMAKE_INSTALL_PREFIX STREQUAL \"/usr/local\" AND DEFINED ENV{HOME})
        set(qrvBin \"\$ENV{HOME}/.local/bin\")
        set(qrvVst3 \"\$ENV{HOME}/.vst3\")
    endif()
    if(NOT \"${QRV_VST3_INSTALL_DIR}\" STREQUAL \"\")
        set(qrvVst3 \"${QRV_VST3_INSTALL_DIR}\")
    endif()
    # The VST3 library sits in <name>.vst3/Contents/x86_64-linux: the bundle is two folders up.
    get_filename_component(qrvBundle \"$<TARGET_FILE_DIR:Quorvane91_VST3>\" DIRECTORY)
    get_filename_component(qrvBundle \"\${qrvBundle}\" DIRECTORY)
    file(INSTALL \"$<TARGET_FILE:Quorvane91_Standalone>\" DESTINATION \"\${qrvBin}\" USE_SOURCE_PERMISSIONS)
    file(INSTALL \"\${qrvBundle}\" DESTINATION \"\${qrvVst3}\" USE_SOURCE_PERMISSIONS)
")
