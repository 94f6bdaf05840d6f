# quendar_add_program: a program on the engine, with its media beside it and, on request,
# a single file that carries the media packed at its end.
#
#   quendar_add_program(NAME
#     SOURCES file...            the program's sources
#     [OUTPUT_NAME name]         the program file's name, when it is not the target's
#                                (two programs of one name in different folders)
#     [MEDIA folder]             copied beside the program under its own name, so a program
#                                that opens "Media/t1.bmp" finds it (folder relative to the
#                                current source folder)
#     [GENERATED_MEDIA file...]  files other build rules write into that folder in the build
#                                tree (for example a compiled map); built with the program
#     [PACKED]                   also make packed/NAME beside the program: the program,
#                                stripped, with every media file appended
#     [KEEP_SYMBOLS]             pack without stripping first (a later strip drops the pack)
#     [STATIC])                  link the image and pack libraries statically (see
#                                QUENDAR_STATIC_LIBS)
#
# The packed program finds a file by its last name ("Media/maps/map01.map" is looked up as
# "map01.map"), so two media files of the same name in different folders cannot be packed
# together: the packer refuses them.
include_guard(GLOBAL)

# The MEDIA folder copied into out_dir, built with the program; the copies' paths go into
# out_var. Programs beside each other may name the same folder: the first one's copies
# serve them all (two rules for one file would race each other).
function(_quendar_program_media who name out_dir media generated out_var)
  set(media_outputs)
  if(media)
    get_filename_component(media_source ${media} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${media_source})
      message(FATAL_ERROR "${who}: MEDIA folder ${media_source} does not exist")
    endif()
    get_filename_component(media_name ${media_source} NAME)
    string(MD5 key "${out_dir}/${media_name}")
    get_property(copier GLOBAL PROPERTY QUENDAR_MEDIA_COPIER_${key})
    get_property(copies GLOBAL PROPERTY QUENDAR_MEDIA_COPIES_${key})
    if(copier)
      set(media_outputs ${copies})
      foreach(file IN LISTS generated)
        if(NOT file IN_LIST media_outputs)
          message(FATAL_ERROR "${who}: ${out_dir}/${media_name} is copied for ${copier} already; "
                              "its GENERATED_MEDIA must name the same files")
        endif()
      endforeach()
      add_dependencies(${name} ${copier}_media)
    else()
      file(GLOB_RECURSE media_files RELATIVE ${media_source} CONFIGURE_DEPENDS ${media_source}/*)
      foreach(file IN LISTS media_files)
        set(copy ${out_dir}/${media_name}/${file})
        add_custom_command(
          OUTPUT ${copy}
          COMMAND ${CMAKE_COMMAND} -E copy ${media_source}/${file} ${copy}
          DEPENDS ${media_source}/${file}
          VERBATIM)
        list(APPEND media_outputs ${copy})
      endforeach()
      list(APPEND media_outputs ${generated})
      # Building the program brings its media, so it runs as soon as it is built.
      add_custom_target(${name}_media DEPENDS ${media_outputs})
      add_dependencies(${name} ${name}_media)
      set_property(GLOBAL PROPERTY QUENDAR_MEDIA_COPIER_${key} ${name})
      set_property(GLOBAL PROPERTY QUENDAR_MEDIA_COPIES_${key} ${media_outputs})
    endif()
  endif()
  set(${out_var} ${media_outputs} PARENT_SCOPE)
endfunction()

# packed/NAME beside the program: the program (stripped unless keep_symbols) with the
# media files appended. program is the program's file, program_target what builds it; a
# further argument names the packed file instead of NAME.
function(_quendar_program_pack who name out_dir program program_target keep_symbols media_outputs)
  set(file_name ${name})
  if(ARGC GREATER 7)
    set(file_name ${ARGV7})
  endif()
  set(packed_dir ${out_dir}/packed)
  set(packed ${packed_dir}/${file_name})
  set(carrier ${program})
  set(strip_command)
  set(cleanup_command)
  if(NOT keep_symbols)
    if(NOT CMAKE_STRIP)
      message(FATAL_ERROR "${who}: PACKED needs strip (CMAKE_STRIP), or KEEP_SYMBOLS")
    endif()
    # Strip before packing: strip rewrites the file and drops whatever follows the last
    # section, which is where the pack lives.
    set(carrier ${packed_dir}/${file_name}.stripped)
    set(strip_command COMMAND ${CMAKE_STRIP} -o ${carrier} ${program})
    set(cleanup_command COMMAND ${CMAKE_COMMAND} -E rm -f ${carrier})
  endif()
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packed_dir}
    ${strip_command}
    COMMAND $<TARGET_FILE:Quendar::packmedia> ${carrier} ${packed} ${media_outputs}
    ${cleanup_command}
    DEPENDS ${program_target} ${program} $<TARGET_FILE:Quendar::packmedia> ${media_outputs}
    COMMENT "Packing ${name} with its media into ${packed}"
    VERBATIM)
  add_custom_target(${name}_packed ALL DEPENDS ${packed})
endfunction()

# The checks every program function makes of the arguments it parsed (arg_*).
function(_quendar_check_program_arguments who)
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${who}: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "${who}: no SOURCES given")
  endif()
  if(arg_GENERATED_MEDIA AND NOT arg_MEDIA)
    message(FATAL_ERROR "${who}: GENERATED_MEDIA needs a MEDIA folder")
  endif()
endfunction()

option(QUENDAR_STATIC_LIBS "Link programs made by quendar_add_program with the static lzo, png, jpeg and zlib archives" OFF)

function(quendar_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PACKED;KEEP_SYMBOLS;STATIC" "MEDIA;OUTPUT_NAME" "SOURCES;GENERATED_MEDIA")
  _quendar_check_program_arguments("quendar_add_program(${name})")

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE Quendar::quendar)
  # The media go beside the program, so the program's own folder is fixed here.
  if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(out_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  else()
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out_dir})
  set(file_name ${name})
  if(arg_OUTPUT_NAME)
    set(file_name ${arg_OUTPUT_NAME})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${file_name})
  endif()

  if(arg_STATIC OR QUENDAR_STATIC_LIBS)
    if(NOT QUENDAR_STATIC_LIBS_AVAILABLE)
      message(FATAL_ERROR "quendar_add_program(${name}): STATIC needs the static archives of "
                          "lzo2, libpng16, libjpeg and zlib (Debian: liblzo2-dev libpng-dev "
                          "libjpeg62-turbo-dev zlib1g-dev)")
    endif()
    set_target_properties(${name} PROPERTIES QUENDAR_STATIC_LIBS ON)
  endif()

  _quendar_program_media("quendar_add_program(${name})" ${name} "${out_dir}" "${arg_MEDIA}" "${arg_GENERATED_MEDIA}" media_outputs)
  if(arg_PACKED)
    _quendar_program_pack("quendar_add_program(${name})" ${name} "${out_dir}" $<TARGET_FILE:${name}> ${name} "${arg_KEEP_SYMBOLS}" "${media_outputs}" ${file_name})
  endif()
endfunction()
