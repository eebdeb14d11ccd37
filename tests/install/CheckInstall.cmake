# Installs the build into PREFIX and checks that every file a distribution ships is there, and
# that no installed program carries a run path.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
    bin/tesvel
    bin/tesvel-render
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/man/man1/tesvel.1.gz
    share/man/man1/tesvel-render.1.gz
    share/doc/tesvel/copyright
    share/doc/tesvel/changelog.gz
    lib/systemd/user/tesvel-wallpaper.service
    lib/systemd/user/tesvel-wallpaper.timer
    ${COMPLETION})
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()

set(missing)
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()

# The units are shipped, not enabled: no .wants or .requires folder holds a link to them.
file(GLOB_RECURSE enabled LIST_DIRECTORIES true ${PREFIX}/*)
list(FILTER enabled INCLUDE REGEX "\\.(wants|requires)$")
if(enabled)
    message(FATAL_ERROR "installed as enabled: ${enabled}")
endif()

foreach(program tesvel tesvel-render)
    execute_process(COMMAND readelf -d ${PREFIX}/bin/${program} OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "RPATH|RUNPATH")
        message(FATAL_ERROR "${program} carries a run path")
    endif()
endforeach()

# A dock ties the program's windows to its entry by their X11 class, the program's name.
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop window_class REGEX "^StartupWMClass=")
if(NOT window_class STREQUAL "StartupWMClass=tesvel")
    message(FATAL_ERROR "the desktop entry gives '${window_class}', not StartupWMClass=tesvel")
endif()

# Each icon is a PNG of its size: width and height are the big-endian words at bytes 16 and 20.
foreach(size 16 22 24 32 48 64 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png header
        LIMIT 24 HEX)
    math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING ${header} 32 16 dimensions)
    string(REPLACE "0x" "" hex_size ${hex_size})
    string(LENGTH ${hex_size} digits)
    math(EXPR padding "8 - ${digits}")
    string(REPEAT "0" ${padding} zeros)
    if(NOT dimensions STREQUAL "${zeros}${hex_size}${zeros}${hex_size}")
        message(FATAL_ERROR "the ${size}x${size} icon is ${dimensions}")
    endif()
endforeach()
