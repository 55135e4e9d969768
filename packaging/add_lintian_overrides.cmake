# Run by CPack on the staged files before it packs them: lintian's override
# file of the package, which only a Debian package carries.
set(overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_GRIDWIT_LINTIAN_OVERRIDES}" "${overrides}/gridwit")
file(CHMOD "${overrides}/gridwit" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
