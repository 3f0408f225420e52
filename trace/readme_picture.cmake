# The README's picture of a traced run: tick 41 of the demo script in a 640 x 449 drawing
# area, an invader exploding. Run with TRACE (the shmup-trace program), SCRIPT (the demo
# script), FOLDER (a folder of its own for the pictures) and OUTPUT; with COMMITTED and
# COMPARE (tests/sound_assets/compare_asset.cmake) as well, fails unless the picture equals
# that file byte for byte.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(
    COMMAND ${TRACE} --outer 9600 7200 --client 9600 6735 --ticks 41 --script ${SCRIPT}
        --frames ${FOLDER} --frames-at 41
    OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TRACE} failed: ${result}")
endif()
file(COPY_FILE ${FOLDER}/tick-000041.png ${OUTPUT})
if(DEFINED COMMITTED)
    include(${COMPARE})
endif()
