# Tests of the Windows program: its resources, and runs of it under Wine with a
# Wine prefix of its own inside the build folder, made once before the others and
# waited for: wineboot done, and its wineserver gone with every process it started, so
# that no run meets a prefix still being made. Wine's traces are off, its errors on: they
# say why a process of a failed run never started.
set(KESTRINO_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all,err+all
                      WINEDLLOVERRIDES=mscoree,mshtml=)

add_test(NAME resources COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_resources.py
                                $<TARGET_FILE:kestrino>)

add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -E env ${KESTRINO_WINE_ENV}
                                  sh -c "wine wineboot -i && wineserver -w")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

add_python_tests(wine ${CMAKE_CURRENT_LIST_DIR}/run_wine.py $<TARGET_FILE:kestrino> PROPERTIES
                 FIXTURES_REQUIRED wine ENVIRONMENT "${KESTRINO_WINE_ENV}" TIMEOUT 600)
set_tests_properties(unit_tests PROPERTIES FIXTURES_REQUIRED wine
                     ENVIRONMENT "${KESTRINO_WINE_ENV}" TIMEOUT 600)

# The no-manifest check must refuse a program that carries one.
add_executable(with_manifest ${CMAKE_CURRENT_LIST_DIR}/with_manifest.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/with_manifest.rc)
target_include_directories(with_manifest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(with_manifest PRIVATE kestrino_flags)
add_test(NAME manifest_refused COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pe_resources.py
                                       --no-manifest $<TARGET_FILE:with_manifest>)
# It must say why: a traceback fails as well, but says something else.
set_tests_properties(manifest_refused PROPERTIES
                     PASS_REGULAR_EXPRESSION "carries an application manifest \\[\\(24, ")
