cmake_minimum_required(VERSION 3.25)
# Runs PROGRAM's report_events role under Wine with its event-log tracing on, keeps the trace
# (Wine's own error output) in TRACE, then runs the test that reads it back.
set(ENV{WINEDEBUG} "fixme+advapi,trace+eventlog,warn+eventlog,err+eventlog")
execute_process(COMMAND ${RUNNER} ${PROGRAM} --mire-child=report_events
                OUTPUT_QUIET ERROR_FILE ${TRACE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "report_events role failed: ${rc}")
endif()
set(ENV{WINEDEBUG} "-all")
set(ENV{MIRE_WINE_TRACE} ${TRACE})
execute_process(COMMAND ${RUNNER} ${PROGRAM} --gtest_filter=EventLogUnderWine.*
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the trace does not show the expected calls")
endif()
