# What the Debian package adds to the programs, the desktop file and the
# icons (installed beside their targets): the AppStream metainfo, the manual
# pages, the copyright file and the changelog; and the CPack settings of the
# package. scripts/package builds it; the "package" test checks it.
include(GNUInstallDirs)

set(KALKULO_HOMEPAGE "https://www.veluna.example/kalkulo" CACHE STRING "The program's web page (package and metainfo)")
set(KALKULO_MAINTAINER "Veluna <kalkulo@veluna.example>" CACHE STRING "The package's maintainer: name <address>")
set(KALKULO_APPSTREAM_ID "example.veluna.kalkulo")

set(package_dir ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/assets/kalkulo.metainfo.xml.in
               ${package_dir}/${KALKULO_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${package_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/kalkulo.1.in ${package_dir}/kalkulo.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/kalkulo-tool.1.in ${package_dir}/kalkulo-tool.1 @ONLY)

# Manual pages and the changelog are installed compressed, reproducibly
# (gzip -9n: no name, no time stamp).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped "")
foreach(name kalkulo.1 kalkulo-tool.1 changelog)
  add_custom_command(
    OUTPUT ${package_dir}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${package_dir}/${name} > ${package_dir}/${name}.gz
    DEPENDS ${package_dir}/${name}
    VERBATIM)
  list(APPEND gzipped ${package_dir}/${name}.gz)
endforeach()
add_custom_target(kalkulo_package_files ALL DEPENDS ${gzipped})

# The programs carry no .comment section (the compiler's version string from
# every object), as Debian's own packages do.
find_program(OBJCOPY_PROGRAM NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
install(CODE "
  foreach(program kalkulo kalkulo-tool)
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\")
    if(EXISTS \"\${file}\")
      execute_process(COMMAND \"${OBJCOPY_PROGRAM}\" --remove-section=.comment \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()")
# Packaging needs only what is installed: scripts/package builds those
# targets alone, and installing does not build everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(FILES ${package_dir}/${KALKULO_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${package_dir}/kalkulo.1.gz ${package_dir}/kalkulo-tool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalkulo)
install(FILES ${package_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalkulo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalkulo)
set(CPACK_PACKAGE_VERSION ${KALKULO_VERSION})
set(CPACK_PACKAGE_VENDOR Veluna)
set(CPACK_PACKAGE_CONTACT ${KALKULO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "price calculator for the Veluna summer-holiday offers")
set(CPACK_PACKAGE_DESCRIPTION
    "Kalkulo lists every accommodation unit of the travel agency Veluna that fits
a party, for a resort, a house and a shift, with the price of the stay, the
discounts of the shift and the final price in euros. The price list and the
sold units come from the agency's FTP server.

The package also holds kalkulo-tool, for the staff who produce price lists.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALKULO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KALKULO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A server's certificate is verified against the system's authorities
# (/etc/ssl/certs), which this package brings; the libraries' own
# dependencies, libcurl's among them, come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# The window asks for Arial; Liberation Sans has its metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)

# The package made from this tree, checked (normal builds with the window;
# the sanitizer and fuzz builds make no package).
if(KALKULO_GUI AND NOT KALKULO_SANITIZE AND NOT KALKULO_FUZZ)
  add_test(NAME package COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check_package.sh ${PROJECT_BINARY_DIR} ${KALKULO_VERSION})
  set_tests_properties(package PROPERTIES LABELS package TIMEOUT 300)
endif()
