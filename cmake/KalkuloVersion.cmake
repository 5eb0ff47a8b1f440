# The program's version text: the project's VERSION followed by the letter of
# the release ("2.5c"). It is shown in the window title, compared with the
# version a price list requires, printed by --version and is the package's
# version. kalkulo_version carries the generated header kalkulo_version.h.
set(KALKULO_VERSION_LETTER "c")
set(KALKULO_VERSION "${PROJECT_VERSION}${KALKULO_VERSION_LETTER}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/kalkulo_version.h @ONLY)
add_library(kalkulo_version INTERFACE)
target_include_directories(kalkulo_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The date of this release, for the AppStream release entry, the manual
# pages and the package's changelog.
set(KALKULO_RELEASE_DATE "2026-12-16")
set(KALKULO_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 00:00:00 +0000")
