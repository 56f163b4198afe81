# Runs at install time (install(CODE) in windows/CMakeLists.txt): puts beside
# orvanta.exe exactly the DLLs that the installed files import, found by
# walking their import tables (objdump -p) recursively, and strips the
# program's own files. A DLL found in none of the search folders is Windows'
# own (KERNEL32, USER32, ...) and is left to the system.
#
# Set by the caller: ERP_INSTALL_DIR, ERP_DLL_DIRS, ERP_OBJDUMP, ERP_STRIP.
cmake_policy(VERSION 3.25)
set(exe "${ERP_INSTALL_DIR}/orvanta.exe")
file(GLOB_RECURSE plugins "${ERP_INSTALL_DIR}/data/*.dll")

# Every DLL of the search folders by its name in lower case: Windows matches
# DLL names without regard to case, and the import tables spell them as they
# please (KERNEL32.dll, Qt6Core.dll). The first folder that has a name wins.
set(known_names)
foreach(dir IN LISTS ERP_DLL_DIRS)
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT key IN_LIST known_names)
      list(APPEND known_names "${key}")
      set("dll_path_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

# The walk: each file's imports, then the imports of each DLL taken.
set(pending "${exe}" "${ERP_INSTALL_DIR}/orvanta_network.dll" ${plugins})
set(seen orvanta_network.dll)
set(found)
set(system)
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND "${ERP_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE dumped)
  if(NOT dumped EQUAL 0)
    message(FATAL_ERROR "install: ${ERP_OBJDUMP} -p ${file} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${key}")
    if(DEFINED "dll_path_${key}")
      list(APPEND found "${dll_path_${key}}")
      list(APPEND pending "${dll_path_${key}}")
    else()
      list(APPEND system "${name}")
    endif()
  endforeach()
endwhile()

foreach(dll IN LISTS found)
  file(INSTALL "${dll}" DESTINATION "${ERP_INSTALL_DIR}" FOLLOW_SYMLINK_CHAIN)
endforeach()
list(TRANSFORM found REPLACE ".*/" "")
list(SORT found CASE INSENSITIVE)
list(SORT system CASE INSENSITIVE)
list(JOIN found " " found_text)
list(JOIN system " " system_text)
message(STATUS "install: DLLs beside orvanta.exe: ${found_text}")
message(STATUS "install: left to Windows: ${system_text}")

# Debug information stays in the build folder's files.
if(ERP_STRIP)
  file(GLOB shipped "${ERP_INSTALL_DIR}/*.exe" "${ERP_INSTALL_DIR}/*.dll")
  foreach(f IN LISTS shipped plugins)
    execute_process(COMMAND "${ERP_STRIP}" --strip-debug "${f}" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "install: ${ERP_STRIP} failed on ${f}")
    endif()
  endforeach()
endif()
