# `make screenshots`: the README's pictures of the four screens, taken from the real program in
# the end-to-end harness and drawn in a console font. The test takes them twice and compares
# both with each other and with the pictures in docs/.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
file(GLOB screenshot_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/screenshots/*.cpp)
add_executable(morvane_screenshots ${screenshot_sources}
               ${PROJECT_SOURCE_DIR}/tests/e2e/terminal_session.cpp
               ${PROJECT_SOURCE_DIR}/tests/e2e/morvane_run.cpp)
target_include_directories(morvane_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(morvane_screenshots PRIVATE morvane_screen PkgConfig::VTERM util GTest::gtest
                      PNG::PNG ZLIB::ZLIB)
target_compile_definitions(morvane_screenshots PRIVATE MORVANE_BINARY="$<TARGET_FILE:morvane>")
add_dependencies(morvane_screenshots morvane)

add_test(NAME screenshots
         COMMAND ${PROJECT_SOURCE_DIR}/tests/screenshots/check_screenshots.sh
                 $<TARGET_FILE:morvane_screenshots> ${PROJECT_SOURCE_DIR}/docs)
set_tests_properties(screenshots PROPERTIES LABELS screenshots SKIP_RETURN_CODE 77 TIMEOUT 180)
