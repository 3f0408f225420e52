# Copies SOURCE to DESTINATION unless DESTINATION is there and newer than SOURCE: a copy the
# user has edited since is theirs and is kept, while a changed source still reaches the build.
#   cmake -DSOURCE=... -DDESTINATION=... -P copy_unless_edited.cmake
if(NOT DEFINED SOURCE OR NOT DEFINED DESTINATION)
    message(FATAL_ERROR "copy_unless_edited.cmake needs SOURCE and DESTINATION")
endif()
# IS_NEWER_THAN is also true when DESTINATION is missing or both times are the same.
if(NOT EXISTS "${DESTINATION}" OR "${SOURCE}" IS_NEWER_THAN "${DESTINATION}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
    # Stamped now, so that only a later edit of either file counts as newer.
    file(TOUCH "${DESTINATION}")
endif()
