# Runs in CPack after the staging install: strips the executables as Debian's own packages are
# stripped, dropping the symbols and the sections that only name the build tools.
file(GLOB binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*"
                   "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/libexec/kavlo-rx4/*")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${CPACK_KAVLO_STRIP} --remove-section=.comment --remove-section=.note ${binary}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
