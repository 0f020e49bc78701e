# Runs PlayThroughLibrary on the JVM with -Xcheck:jni. Fails when the program fails or the VM
# prints any JNI warning (-Xcheck:jni reports misuse as warnings and carries on).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data ${WORK_DIR}/music)
set(env)
if(PRELOAD)
  # The VM's own use of SIGSEGV must reach the VM; its allocations live until exit. The VM's
  # threads leave dynamic thread-local storage that LeakSanitizer cannot read (its scan faults),
  # so thread-local storage is not scanned for this process.
  list(APPEND env LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1
       LSAN_OPTIONS=use_tls=0:suppressions=${LSAN_SUPPRESSIONS})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env}
    ${JAVA} -Xcheck:jni -Djava.library.path=${LIBRARY_DIR} -cp ${CLASSES}
    -Dfallbeat.music=${WORK_DIR}/music -Dfallbeat.data=${WORK_DIR}/data
    org.fallbeat.test.PlayThroughLibrary ${PACKAGE_ROOT} ${WORK_DIR}/data
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  TIMEOUT 280)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "PlayThroughLibrary failed (${status})")
endif()
string(REGEX MATCHALL "[^\n]*WARNING[^\n]*|[^\n]*FATAL ERROR in native method[^\n]*"
       warnings "${out}")
if(warnings)
  message(FATAL_ERROR "JNI warnings:\n${warnings}")
endif()
if(NOT out MATCHES "PlayThroughLibrary: passed")
  message(FATAL_ERROR "PlayThroughLibrary did not finish")
endif()
