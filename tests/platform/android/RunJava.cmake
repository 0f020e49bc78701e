# Runs one Java program (PROGRAM) of the test classes on the JVM with -Xcheck:jni, with the
# library's folders on java.library.path. Fails when the program fails, when it does not say
# "PROGRAM: passed" (its last word), or when the VM prints any JNI warning (-Xcheck:jni reports
# misuse as warnings and carries on). The program gets PACKAGE_ROOT and a data folder as its
# arguments, and the music and data folders and the desktop game (DESKTOP, when built) as the
# system properties fallbeat.music, fallbeat.data and fallbeat.desktop.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data ${WORK_DIR}/music)
set(env)
if(PRELOAD)
  # The VM's own use of SIGSEGV must reach the VM; its allocations live until exit. The VM's
  # threads leave dynamic thread-local storage that LeakSanitizer cannot read (its scan faults),
  # so thread-local storage is not scanned for this process. The desktop game the device test
  # starts runs with the desktop tests' options instead and finds its own leaks as usual.
  list(APPEND env LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1
       LSAN_OPTIONS=use_tls=0:suppressions=${LSAN_SUPPRESSIONS})
endif()
string(REGEX REPLACE ".*\\." "" short "${PROGRAM}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env}
    ${JAVA} -Xcheck:jni -Djava.library.path=${LIBRARY_DIRS} -cp ${CLASSES}
    -Dfallbeat.music=${WORK_DIR}/music -Dfallbeat.data=${WORK_DIR}/data
    -Dfallbeat.desktop=${DESKTOP}
    ${PROGRAM} ${PACKAGE_ROOT} ${WORK_DIR}/data
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  TIMEOUT 280)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${short} failed (${status})")
endif()
string(REGEX MATCHALL "[^\n]*WARNING[^\n]*|[^\n]*FATAL ERROR in native method[^\n]*"
       warnings "${out}")
if(warnings)
  message(FATAL_ERROR "JNI warnings:\n${warnings}")
endif()
if(NOT out MATCHES "${short}: passed")
  message(FATAL_ERROR "${short} did not finish")
endif()
