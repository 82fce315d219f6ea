# Converts a manual source that has a fault; passes when the converter refuses it and names the
# fault's line of the source.
#   cmake -DCONVERTER=<command;args> -DSOURCE=<file.rst> -DOUTPUT=<file.html> -P CheckManualRefused.cmake
execute_process(COMMAND ${CONVERTER} ${SOURCE} ${OUTPUT}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} was converted although it is broken")
endif()
if(NOT output MATCHES "${SOURCE}:[0-9]*: \\((WARNING|ERROR|SEVERE)/")
    message(FATAL_ERROR "${SOURCE} failed without naming its fault: ${output}")
endif()
