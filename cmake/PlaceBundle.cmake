# cmake -DSOURCE=DIR -DDESTINATION=DIR -DSTAMP=FILE -P PlaceBundle.cmake
# Copies the bundle's files into DESTINATION with modes that only their owner may change (folder
# 0755, files 0644) whatever the umask, since the program refuses a bundle that others could write;
# then touches STAMP.
file(MAKE_DIRECTORY "${DESTINATION}")
file(CHMOD "${DESTINATION}" PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB files LIST_DIRECTORIES false "${SOURCE}/*")
file(COPY ${files} DESTINATION "${DESTINATION}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(TOUCH "${STAMP}")
