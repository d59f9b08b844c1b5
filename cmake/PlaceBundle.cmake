# cmake -DSOURCE=DIR -DDESTINATION=DIR -DSTAMP=FILE -P PlaceBundle.cmake
# Copies the bundle's files into DESTINATION with modes that only their owner may change (folder
# 0755, files 0644) whatever the umask, since the program refuses a bundle that others could write;
# the program's folder and the one above it (the prefix, from which the program checks the way down)
# lose their group's and others' write. Then touches STAMP.
file(MAKE_DIRECTORY "${DESTINATION}")
file(CHMOD "${DESTINATION}" PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(program_folder "${DESTINATION}" DIRECTORY)
get_filename_component(prefix "${program_folder}" DIRECTORY)
execute_process(COMMAND chmod go-w "${prefix}" "${program_folder}" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB files LIST_DIRECTORIES false "${SOURCE}/*")
file(COPY ${files} DESTINATION "${DESTINATION}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(TOUCH "${STAMP}")
