# Windows resources of a program: the icon (made from the PNG icons of
# assets/icons) and the version information.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KALKULO_ICO ${PROJECT_BINARY_DIR}/generated/kalkulo.ico)
set(icon_sizes 16 24 32 48 64 128 256)
set(icon_pngs "")
foreach(size ${icon_sizes})
  list(APPEND icon_pngs ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/kalkulo.png)
endforeach()
add_custom_command(OUTPUT ${KALKULO_ICO}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/windows/make_ico.py ${KALKULO_ICO} ${icon_pngs}
  DEPENDS ${icon_pngs} ${PROJECT_SOURCE_DIR}/cmake/windows/make_ico.py
  COMMENT "Making kalkulo.ico")
add_custom_target(kalkulo_ico DEPENDS ${KALKULO_ICO})

# kalkulo_windows_resources(TARGET NAME DESCRIPTION)
function(kalkulo_windows_resources target name description)
  set(KALKULO_RC_NAME ${name})
  set(KALKULO_RC_DESCRIPTION ${description})
  set(rc ${PROJECT_BINARY_DIR}/generated/${name}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} kalkulo_ico)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${KALKULO_ICO})
endfunction()
