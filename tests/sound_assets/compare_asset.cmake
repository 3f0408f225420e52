# Fails unless OUTPUT equals COMMITTED byte for byte.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
    RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${OUTPUT} differs from the committed ${COMMITTED}; "
        "build the regenerate-assets target if the change is meant")
endif()
