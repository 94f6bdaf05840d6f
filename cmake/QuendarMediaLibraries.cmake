# The engine's image and pack libraries, in two forms a program chooses between: shared
# (the default) and static archives, for a packed program that should need fewer
# libraries installed where it runs. A program asks for the static form with the target
# property QUENDAR_STATIC_LIBS (quendar_add_program's STATIC, or -DQUENDAR_STATIC_LIBS=ON).
# Expects PNG::PNG, JPEG::JPEG and ZLIB::ZLIB to exist; used by the build and by the
# installed package alike.
include_guard(GLOBAL)

find_library(QUENDAR_LZO2_LIBRARY NAMES lzo2 REQUIRED)
if(NOT TARGET Quendar::lzo2)
  add_library(Quendar::lzo2 UNKNOWN IMPORTED)
  set_target_properties(Quendar::lzo2 PROPERTIES IMPORTED_LOCATION ${QUENDAR_LZO2_LIBRARY})
endif()

if(NOT TARGET Quendar::media_libs_shared)
  add_library(Quendar::media_libs_shared INTERFACE IMPORTED)
  set_target_properties(Quendar::media_libs_shared PROPERTIES
    INTERFACE_LINK_LIBRARIES "PNG::PNG;JPEG::JPEG;ZLIB::ZLIB;Quendar::lzo2")
endif()

# The static form: Debian ships these four as archives. libpng's archive needs zlib's and
# the maths library after it.
set(QUENDAR_STATIC_ARCHIVES)
set(QUENDAR_STATIC_LIBS_AVAILABLE TRUE)
foreach(archive liblzo2.a libpng16.a libjpeg.a libz.a)
  string(MAKE_C_IDENTIFIER "QUENDAR_STATIC_${archive}" variable)
  string(TOUPPER ${variable} variable)
  find_library(${variable} NAMES ${archive})
  if(${variable})
    list(APPEND QUENDAR_STATIC_ARCHIVES ${${variable}})
  else()
    set(QUENDAR_STATIC_LIBS_AVAILABLE FALSE)
  endif()
endforeach()
if(NOT TARGET Quendar::media_libs_static)
  add_library(Quendar::media_libs_static INTERFACE IMPORTED)
  if(QUENDAR_STATIC_LIBS_AVAILABLE)
    set_target_properties(Quendar::media_libs_static PROPERTIES
      INTERFACE_LINK_LIBRARIES "${QUENDAR_STATIC_ARCHIVES};m")
  else()
    # Without the archives the static form is the shared one; quendar_add_program says so.
    set_target_properties(Quendar::media_libs_static PROPERTIES
      INTERFACE_LINK_LIBRARIES Quendar::media_libs_shared)
  endif()
endif()
