# Installs the build under a fresh prefix and checks what a shop's desktop needs from it.
#   cmake -DBUILD=<build> -DPREFIX=<empty folder> -DVALIDATE=<desktop-file-validate> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/mervanta
    share/applications/mervanta.desktop
    share/mervanta/defaults/ERP使用说明.html
    share/mervanta/defaults/py_gb.txt
    share/mervanta/defaults/背景.jpg
    share/mervanta/defaults/成本核算表.xlsx)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/mervanta.png)
endforeach()
foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The entry starts the installed program, not the one in the build tree.
file(STRINGS ${PREFIX}/share/applications/mervanta.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=${PREFIX}/bin/mervanta")
    message(FATAL_ERROR "the entry starts ${exec}")
endif()
execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/mervanta.desktop
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "error|warning")
    message(FATAL_ERROR "the installed entry is not valid: ${output}")
endif()
file(REMOVE_RECURSE ${PREFIX})
