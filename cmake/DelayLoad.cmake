# System libraries that Windows does not protect as known DLLs are
# delay-loaded: resolved on first use, after LoadLibrariesFromSystemOnly has
# limited the search to System32, so a library of that name beside the
# program (a download folder, a stick) is never loaded. The delay import
# libraries are made at configure time from the toolchain's own import
# libraries. tests/cli/import_tables.sh checks the built programs.
set(VEVORE_DELAY_LOADED version crypt32 bcrypt gdiplus)

function(vevore_delay_import_library out_var lib)
  set(_out ${CMAKE_BINARY_DIR}/delay-imports/lib${lib}_delay.a)
  if(NOT EXISTS ${_out})
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${lib}.a
                    OUTPUT_VARIABLE _archive OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${TOOLCHAIN_PREFIX}-nm -g --defined-only ${_archive} OUTPUT_VARIABLE _symbols)
    string(REGEX MATCHALL "__imp_[^\r\n]+" _imports "${_symbols}")
    # 32-bit names carry the underscore of their calling convention.
    set(_strip "^__imp_")
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
      set(_strip "^__imp__")
    endif()
    set(_def "LIBRARY ${lib}.dll\nEXPORTS\n")
    list(REMOVE_DUPLICATES _imports)
    foreach(_import ${_imports})
      string(REGEX REPLACE "${_strip}" "" _name "${_import}")
      string(APPEND _def "${_name}\n")
    endforeach()
    file(WRITE ${_out}.def "${_def}")
    execute_process(COMMAND ${TOOLCHAIN_PREFIX}-dlltool -k --input-def ${_out}.def --output-delaylib ${_out}
                    RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0 OR NOT EXISTS ${_out})
      message(FATAL_ERROR "cannot make the delay import library of ${lib}.dll")
    endif()
  endif()
  set(${out_var} ${_out} PARENT_SCOPE)
endfunction()

set(VEVORE_DELAY_LIBS)
foreach(_lib ${VEVORE_DELAY_LOADED})
  vevore_delay_import_library(_delay ${_lib})
  list(APPEND VEVORE_DELAY_LIBS ${_delay})
endforeach()
# The helper that resolves them comes after them on the link line.
list(APPEND VEVORE_DELAY_LIBS delayimp)
