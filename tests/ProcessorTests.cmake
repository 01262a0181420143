# Tests that need the processor link the plug-in's shared code, so they run exactly what ships.
file(GLOB QRV_PROCESSOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/processor/*.cpp)
if(QRV_PROCESSOR_TESTS)
    add_executable(processor_tests ${QRV_PROCESSOR_TESTS})
    target_link_libraries(processor_tests PRIVATE Quorvane91 qrv_test_support GTest::gtest_main qrv_warnings)
    qrv_unity_build(processor_tests)
    # Documents saved by earlier versions, which the organ must go on reading.
    target_compile_definitions(processor_tests PRIVATE QRV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/processor/data")
    gtest_discover_tests(processor_tests DISCOVERY_TIMEOUT 120 PROPERTIES ${QRV_GTEST_PROPERTIES})
endif()

# The standalone application starts without an audio device and quits cleanly (needs a display: run under xvfb-run).
add_test(NAME StandaloneStartsAndQuits
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/standalone_smoke.sh $<TARGET_FILE:Quorvane91_Standalone> 4)
set_tests_properties(StandaloneStartsAndQuits PROPERTIES TIMEOUT 60)

# The standalone application on a screen of its own: a screenshot shows the console and the start-up guide.
add_test(NAME StandaloneScreenshotShowsConsole
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/standalone_screenshot.sh $<TARGET_FILE:Quorvane91_Standalone> 5)
set_tests_properties(StandaloneScreenshotShowsConsole PROPERTIES TIMEOUT 150)

# Programs picked from the real program menu with the mouse (xdotool): the console under the closed
# menu matches a fresh paint of the window.
add_test(NAME StandaloneProgramMenuLeavesNoPicture
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/standalone_program_menu.sh $<TARGET_FILE:Quorvane91_Standalone> 4)
set_tests_properties(StandaloneProgramMenuLeavesNoPicture PROPERTIES TIMEOUT 900)

# cmake --install into a temporary prefix: the standalone and the VST3 bundle, laid out as hosts expect.
add_test(NAME InstallPutsTheOrganWhereHostsLook
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_layout.sh ${PROJECT_BINARY_DIR})
set_tests_properties(InstallPutsTheOrganWhereHostsLook PROPERTIES TIMEOUT 120)

# Screenshots and timed waits: each runs alone, not beside tests that load the machine.
set_tests_properties(StandaloneStartsAndQuits StandaloneScreenshotShowsConsole StandaloneProgramMenuLeavesNoPicture PROPERTIES
    RUN_SERIAL TRUE)
# Without xdotool or ImageMagick the two screen checks cannot look, and say so as a skip.
set_tests_properties(StandaloneScreenshotShowsConsole StandaloneProgramMenuLeavesNoPicture PROPERTIES SKIP_RETURN_CODE 77)

# Under the address sanitizer the standalone organ's exit is checked for leaks, except the X11 library's own.
if(QRV_SANITIZE)
    set_tests_properties(StandaloneStartsAndQuits StandaloneScreenshotShowsConsole StandaloneProgramMenuLeavesNoPicture PROPERTIES
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp;${QRV_SANITIZER_ENVIRONMENT}")
endif()

# The organ's built VST3 bundle, loaded and played in the test's own process through the framework's VST3 host, with
# an audio thread and a message loop as a host runs them (the plug-in's message thread connects to the display, so the
# tests run under xvfb-run with the GUI tests).
# The shared code ships without plug-in hosting: one unit of the tests' own compiles the framework's VST3 host with
# the hosting flag, which only adds declarations to the module's header. It is the framework's code, compiled
# without our warning set.
add_library(qrv_vst3_hosting OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/host/JuceVst3Hosting.cpp)
target_compile_definitions(qrv_vst3_hosting PUBLIC JUCE_PLUGINHOST_VST3=1)
target_link_libraries(qrv_vst3_hosting PUBLIC Quorvane91 PRIVATE juce::juce_vst3_headers)

file(GLOB QRV_HOST_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp)
list(REMOVE_ITEM QRV_HOST_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/host/JuceVst3Hosting.cpp)
add_executable(vst3_host_tests ${QRV_HOST_TESTS})
target_link_libraries(vst3_host_tests PRIVATE qrv_vst3_hosting GTest::gtest_main qrv_warnings)
# The host's transport comes from the tests' shared support.
target_include_directories(vst3_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The library inside the bundle: the tests load the bundle two folders up, as built.
target_compile_definitions(vst3_host_tests PRIVATE QRV_VST3_BINARY_DIR="$<TARGET_FILE_DIR:Quorvane91_VST3>")
add_dependencies(vst3_host_tests Quorvane91_VST3)
gtest_discover_tests(vst3_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES COST 1 ${QRV_GTEST_PROPERTIES})

# Console widgets and the editor, rendered headless into images (run under xvfb-run).
file(GLOB QRV_GUI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/*.cpp)
if(QRV_GUI_TESTS)
    # The z-buffer's tests and the tests that look at a 3D view's pixels, with the support they run on,
    # compiled once for gui_tests and for the link below that checks them once more.
    file(GLOB QRV_PIXEL_TESTS CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/SoftwareZBuffer3D*Test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/ZBuffer*Test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/*PaintTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/*SceneTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui3d/ViewFrameHashTest.cpp)
    set(QRV_GUI_TEST_SUPPORT
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/GuiTestSupport.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/gui/XServerWatch.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/processor/ProcessorHarness.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/processor/HostRecorder.cpp)
    list(REMOVE_ITEM QRV_GUI_TESTS ${QRV_PIXEL_TESTS} ${QRV_GUI_TEST_SUPPORT})
    # The tests' own X connection (tests/gui/XServerWatch) links the X11 library the framework opens itself.
    find_package(X11 REQUIRED)
    add_library(qrv_pixel_tests OBJECT ${QRV_PIXEL_TESTS} ${QRV_GUI_TEST_SUPPORT})
    target_link_libraries(qrv_pixel_tests PUBLIC Quorvane91 qrv_test_support GTest::gtest_main X11::X11 PRIVATE qrv_warnings)
    # Compiled position-independent, for any link: a precompiled header of its own.
    qrv_precompile_framework_headers(qrv_pixel_tests)
    qrv_unity_build(qrv_pixel_tests)

    # The editor tests run the real processor block by block through the offline-render harness.
    add_executable(gui_tests ${QRV_GUI_TESTS})
    target_link_libraries(gui_tests PRIVATE qrv_pixel_tests qrv_warnings)
    qrv_precompile_framework_headers(gui_tests)
    qrv_unity_build(gui_tests)
    # Opens the framework's X11 classes with a macro set before its includes: reads the headers itself.
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/gui/X11Queue.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    # ctest starts the tests of the highest COST first, and a fresh build has no timings of its own yet.
    # The GUI tests are the long ones (up to about 20 s each): they start before the engine and processor
    # tests, which fill the end instead of one long test finishing alone on one core.
    gtest_discover_tests(gui_tests DISCOVERY_TIMEOUT 120 PROPERTIES COST 1 ${QRV_GTEST_PROPERTIES})

    # The same pixels from the shared code's intermediate form re-optimised at a link below its compile's
    # level, as a packager's flags may ask: what the link inlines or not must not move a pixel.
    if(QRV_LTO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
        add_executable(pixel_tests_weak_lto_link)
        target_link_libraries(pixel_tests_weak_lto_link PRIVATE qrv_pixel_tests)
        set_target_properties(pixel_tests_weak_lto_link PROPERTIES QRV_LINKS_LTO ON)
        target_link_options(pixel_tests_weak_lto_link PRIVATE -O1 -flto=auto)
        # One CTest test each, as for gui_tests: all in one process, under one timeout, outran it on a loaded
        # machine. The prefix keeps their names apart from gui_tests' runs of the same tests.
        gtest_discover_tests(pixel_tests_weak_lto_link TEST_PREFIX "PixelTestsLinkedWithLtoAtO1."
                             DISCOVERY_TIMEOUT 120 PROPERTIES COST 1 ${QRV_GTEST_PROPERTIES})
    endif()
endif()

# Not a test: writes a picture of each 3D view in a set look, for a person to look at (see the source).
add_executable(view_pictures ${CMAKE_CURRENT_SOURCE_DIR}/tools/ViewPictures.cpp)
target_include_directories(view_pictures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(view_pictures PRIVATE Quorvane91 qrv_warnings)

# The processor tests compile as the GUI tests do, and a definition of their own that the framework's headers
# never read: the GUI tests' precompiled header serves them. (The picture tool's one unit lacks the test
# framework's definitions, which a precompiled header must match, and parses the headers itself.)
if(TARGET processor_tests)
    if(TARGET gui_tests)
        qrv_precompile_framework_headers(processor_tests REUSE_FROM gui_tests)
    else()
        qrv_precompile_framework_headers(processor_tests)
    endif()
endif()
