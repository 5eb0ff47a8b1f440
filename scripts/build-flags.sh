# Sourced by scripts/test and scripts/package: Debian's build flags, as
# dpkg-buildflags gives them with every hardening feature (stack protector,
# _FORTIFY_SOURCE, RELRO, BIND_NOW), in the array debian_flags of CMake
# options. dpkg-buildflags comes with dpkg-dev (scripts/install-deps).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian_flags=(
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
)
