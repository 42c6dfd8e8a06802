# Where each part is installed, relative to the prefix. With the prefix /usr
# these are the places Debian's mupen64plus front end looks for plugins and
# vexto-replay for the plugin it loads; the same layout holds under any prefix.
set(arch_lib lib)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(arch_lib lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(VEXTO_PACKAGE_NAME vexto-opengl)
set(VEXTO_INSTALL_BINDIR bin)
set(VEXTO_INSTALL_PLUGINDIR ${arch_lib}/${VEXTO_PACKAGE_NAME})
set(VEXTO_INSTALL_MUPEN64PLUSDIR ${arch_lib}/mupen64plus)
set(VEXTO_INSTALL_DOCDIR share/doc/${VEXTO_PACKAGE_NAME})
# vexto-replay finds the installed plugin by this path from its own folder.
file(RELATIVE_PATH VEXTO_PLUGIN_FROM_BINDIR /${VEXTO_INSTALL_BINDIR} /${VEXTO_INSTALL_PLUGINDIR})
# And its documents, which --help names.
file(RELATIVE_PATH VEXTO_DOC_FROM_BINDIR /${VEXTO_INSTALL_BINDIR} /${VEXTO_INSTALL_DOCDIR})
# Installing (and so CPack) takes what is built and builds nothing itself: the
# package tests run CPack while other tests use the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
