# Regenerates the track table from the maps and fails when it differs from the checked-in file.
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${MAPS} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${CHECKED_IN} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "game/race/track_map.cpp is not what tools/gen_track_map.py makes of the maps")
endif()
