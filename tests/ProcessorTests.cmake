# Tests that need the processor link the plug-in's shared code, so they run exactly what ships.
file(GLOB QRV_PROCESSOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/processor/*.cpp)
if(QRV_PROCESSOR_TESTS)
    add_executable(processor_tests ${QRV_PROCESSOR_TESTS})
    target_link_libraries(processor_tests PRIVATE Quorvane91 qrv_test_support GTest::gtest_main)
    gtest_discover_tests(processor_tests DISCOVERY_TIMEOUT 120)
endif()
