# The Debian package, built with `cpack -G DEB` from a build tree
# (scripts/package.sh). Installs under /usr whatever `cmake --install` installs.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin-links)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(TAVRIN_PACKAGE_MAINTAINER "tavrin-links developers" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TAVRIN_PACKAGE_MAINTAINER}")

# Debian's form: a summary line, then the long description, whose paragraphs
# CPack separates with " ." lines. No semicolon: CPack would read a list.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Tavrin course pages to lesson download addresses / Tavrin 课程地址解析")
set(CPACK_PACKAGE_DESCRIPTION [[
Lists the lessons of a Tavrin course page with their numbers, titles and
links, and resolves the lessons you queue to the download addresses of their
resources, ready to be pasted into a download manager.

tavrin-links is the window. tavrin-links-cli does the same job on the command
line, for scripts and for machines without a display.

列出 Tavrin 课程页面中的各课次（编号、标题和链接），并把加入队列的课次解析为
其资源的下载地址，可直接粘贴到下载工具中。

tavrin-links 是图形窗口，命令行工具 tavrin-links-cli 完成同样的工作，供脚本和
没有显示器的机器使用。]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. What they load
# at run time is named here: SQLite reads a browser's cookie store, libsecret
# asks the desktop's keyring for its key; the window's Chinese captions need a CJK font, it
# cannot open without Qt's platform plugins, and its icon is an SVG.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0, libsecret-1-0")
if(TAVRIN_BUILD_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-wqy-microhei, qt6-qpa-plugins, libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
