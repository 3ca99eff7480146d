# Run by CPack between staging the install tree and packing it: the copyright and the Debian
# changelog go into the package only, not into a plain `cmake --install`.
set(docdir "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUENLITH_DOCDIR}")
if(NOT IS_DIRECTORY "${docdir}")
  message(FATAL_ERROR "DebianDocs: no documentation directory staged at ${docdir}")
endif()
file(COPY_FILE "${CPACK_QUENLITH_COPYRIGHT}" "${docdir}/copyright")
# -n: no name or time stamp in the header, so the same source packs to the same bytes.
execute_process(COMMAND "${CPACK_QUENLITH_GZIP}" -9 -n -c "${CPACK_QUENLITH_CHANGELOG}"
  OUTPUT_FILE "${docdir}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
# A copy keeps the checkout's mode, and a new file takes the umask's: under umask 002 both
# would be group-writable, which Debian refuses.
file(CHMOD "${docdir}/copyright" "${docdir}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The copyright file carries the licence; Debian wants no second copy beside it.
file(REMOVE "${docdir}/LICENSE")

# CPACK_STRIP_FILES has taken the symbols; the compiler's notes go too, as Debian's own
# packages have them removed.
foreach(binary IN LISTS CPACK_QUENLITH_BINARIES)
  execute_process(COMMAND "${CPACK_QUENLITH_STRIP}" --remove-section=.comment --remove-section=.note
    "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${binary}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
