# qndc_add_program: a program written in the language, compiled by qndc when the build
# runs, with its media beside it and, on request, a single file with the media packed in.
#
#   qndc_add_program(NAME
#     SOURCES main.qnd file...   the program: its main file first, then the files it
#                                INCLUDEs (the program is built again when any changes)
#     [MEDIA folder]             copied beside the program under its own name (relative
#                                to the current source folder), as for quendar_add_program
#     [GENERATED_MEDIA file...]  files other build rules write into that folder
#     [PACKED]                   also make packed/NAME: the program, stripped, with every
#                                media file appended
#     [KEEP_SYMBOLS]             pack without stripping first
#     [DEBUG]                    build without optimisation, with debugging information
#     [OUTPUT_NAME file])        the program's file name; NAME when not given
#
# The program is written to NAME (or OUTPUT_NAME) in the current binary folder (or
# CMAKE_RUNTIME_OUTPUT_DIRECTORY), and the generated C++ beside it with .qnd.cpp added.
# NAME is also a target that builds it; its QNDC_PROGRAM property holds the program's
# path. qndc
# is the one of this build tree, else the one installed with the Quendar package.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/QuendarProgram.cmake)

function(qndc_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PACKED;KEEP_SYMBOLS;DEBUG" "MEDIA;OUTPUT_NAME" "SOURCES;GENERATED_MEDIA")
  set(who "qndc_add_program(${name})")
  _quendar_check_program_arguments("${who}")
  if(TARGET qndc)
    set(qndc qndc)
  elseif(TARGET Quendar::qndc)
    set(qndc Quendar::qndc)
  else()
    message(FATAL_ERROR "${who}: qndc is neither a target of this build nor installed with the Quendar package")
  endif()

  set(sources)
  foreach(file IN LISTS arg_SOURCES)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${file})
  endforeach()
  list(GET sources 0 main)

  if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(out_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  else()
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(file_name ${name})
  if(arg_OUTPUT_NAME)
    set(file_name ${arg_OUTPUT_NAME})
  endif()
  set(program ${out_dir}/${file_name})
  set(options)
  if(arg_DEBUG)
    list(APPEND options --debug)
  endif()
  # The engine library is a dependency too: a program links it whole.
  set(engine)
  if(TARGET quendar)
    set(engine quendar $<TARGET_FILE:quendar>)
  elseif(TARGET Quendar::quendar)
    set(engine $<TARGET_FILE:Quendar::quendar>)
  endif()
  # An installed qndc finds the engine through pkg-config, so it is shown the package's
  # own quendar.pc first.
  set(environment CXX=${CMAKE_CXX_COMPILER})
  if(NOT TARGET qndc AND QUENDAR_PKGCONFIG_PATH)
    list(APPEND environment "PKG_CONFIG_PATH=${QUENDAR_PKGCONFIG_PATH}:$ENV{PKG_CONFIG_PATH}")
  endif()
  add_custom_command(
    OUTPUT ${program} ${program}.qnd.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -E env ${environment} $<TARGET_FILE:${qndc}> build ${main} -o ${program} ${options}
    DEPENDS ${sources} ${qndc} $<TARGET_FILE:${qndc}> ${engine}
    COMMENT "Compiling ${name} from ${main} with qndc"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${program})
  set_target_properties(${name} PROPERTIES QNDC_PROGRAM ${program})

  _quendar_program_media("${who}" ${name} "${out_dir}" "${arg_MEDIA}" "${arg_GENERATED_MEDIA}" media_outputs)
  if(arg_PACKED)
    _quendar_program_pack("${who}" ${name} "${out_dir}" ${program} ${name} "${arg_KEEP_SYMBOLS}" "${media_outputs}"
                          ${file_name})
  endif()
endfunction()
