# The build's copy of the script: made when it is missing, kept once the user has edited it,
# and replaced when the source changes after that. Runs the build's own copy step on a
# source and a copy of its own in WORK.
#   cmake -DCOPY_STEP=copy_unless_edited.cmake -DWORK=folder -P keep_edited_script.cmake
set(src ${WORK}/assets/demo.dat)
set(dst ${WORK}/bin/demo.dat)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/assets ${WORK}/bin)

function(copy_step)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${src} -DDESTINATION=${dst} -P ${COPY_STEP}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the copy step failed: ${status}")
    endif()
endfunction()

# Sets a file's time to a number of seconds from now, without waiting for the clock.
string(TIMESTAMP now "%s" UTC)
function(stamp file seconds)
    math(EXPR when "${now} + ${seconds}")
    execute_process(COMMAND touch -d @${when} ${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot set the time of ${file}")
    endif()
endfunction()

function(expect what text)
    file(READ ${dst} got)
    if(NOT got STREQUAL text)
        message(FATAL_ERROR "${what}: the copy holds '${got}', not '${text}'")
    endif()
endfunction()

file(WRITE ${src} "fire\n")
stamp(${src} -600)
copy_step()
expect("a missing copy is made" "fire\n")

copy_step()
expect("an unchanged copy stays" "fire\n")

file(WRITE ${dst} "left\n")
stamp(${dst} -300)
copy_step()
expect("a copy edited after its source is kept" "left\n")

file(WRITE ${src} "right\n")
stamp(${src} -100)
copy_step()
expect("a source changed after the edit is copied" "right\n")

file(REMOVE ${dst})
copy_step()
expect("a removed copy comes back" "right\n")
message(STATUS "the copy step keeps edited copies and brings changed sources")
