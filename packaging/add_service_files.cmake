# Run by CPack on the staged files before it packs them: the system service
# gridwit-web.service and its options, which only the Debian package
# installs (the folders are Debian's).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(MAKE_DIRECTORY "${root}/lib/systemd/system" "${root}/etc/default" "${root}/usr/lib/sysusers.d")
file(COPY_FILE "${CPACK_GRIDWIT_SERVICE_DIR}/gridwit-web.service" "${root}/lib/systemd/system/gridwit-web.service")
file(COPY_FILE "${CPACK_GRIDWIT_SERVICE_DIR}/gridwit-web@.service" "${root}/lib/systemd/system/gridwit-web@.service")
file(COPY_FILE "${CPACK_GRIDWIT_SERVICE_DIR}/gridwit-web.default" "${root}/etc/default/gridwit-web")
file(COPY_FILE "${CPACK_GRIDWIT_SERVICE_DIR}/gridwit.sysusers" "${root}/usr/lib/sysusers.d/gridwit.conf")
file(CHMOD "${root}/lib/systemd/system/gridwit-web.service" "${root}/lib/systemd/system/gridwit-web@.service"
     "${root}/etc/default/gridwit-web"
     "${root}/usr/lib/sysusers.d/gridwit.conf"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
