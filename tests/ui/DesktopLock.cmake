# Runs in CTest after the test list of ui_tests has been discovered.
foreach(test IN LISTS ui_tests_TESTS)
    if(test MATCHES "OnDesktop$")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK desktop)
    endif()
endforeach()
