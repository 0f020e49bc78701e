# Installs the build into a fresh prefix outside the source tree, moves the prefix, and plays
# built-in song 0 with the installed program from an unrelated folder: no $FALLBEAT_ROOT, and
# (where a private mount namespace is allowed) the source tree hidden under an empty tmpfs, so
# only the installed package can serve the game.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(work ${tmp}/fallbeat-install-${suffix})
file(MAKE_DIRECTORY ${work}/elsewhere ${work}/home ${work}/music)

function(fail why)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${why}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${out}")
endif()
foreach(f bin/fallbeat share/fallbeat/res/startLayer/StartScene.csb
          share/applications/fallbeat.desktop share/icons/hicolor/256x256/apps/fallbeat.png
          share/doc/fallbeat/copyright share/doc/fallbeat/LICENSE)
  if(NOT EXISTS ${work}/prefix/${f})
    fail("not installed: ${f}")
  endif()
endforeach()
# A game moved after installing still finds its package.
file(RENAME ${work}/prefix ${work}/moved)
set(program ${work}/moved/bin/fallbeat)
set(args --verbose --headless --autoplay play 0 --json)
set(env -u FALLBEAT_ROOT HOME=${work}/home XDG_DATA_HOME=${work}/home/data
        XDG_MUSIC_DIR=${work}/music XDG_CONFIG_HOME=${work}/home/config)
# A sanitizer's suppressions file lives in the source tree, which the run may hide; the
# installed game needs none.
if(DEFINED ENV{TSAN_OPTIONS})
  string(REGEX REPLACE ":?suppressions=[^:]*" "" tsan "$ENV{TSAN_OPTIONS}")
  list(APPEND env "TSAN_OPTIONS=${tsan}")
endif()

# Hiding the source tree needs a private mount namespace (root, or a user namespace).
find_program(UNSHARE unshare)
set(hidden FALSE)
if(UNSHARE)
  execute_process(COMMAND ${UNSHARE} -m --map-root-user sh -c "mount -t tmpfs tmpfs '${SOURCE_DIR}'"
    RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
  if(NOT probe EQUAL 0)
    execute_process(COMMAND ${UNSHARE} -m sh -c "mount -t tmpfs tmpfs '${SOURCE_DIR}'"
      RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
    set(unshare_args -m)
  else()
    set(unshare_args -m --map-root-user)
  endif()
  if(probe EQUAL 0)
    set(hidden TRUE)
  endif()
endif()
if(hidden)
  message("the source tree ${SOURCE_DIR} is hidden for the run")
  execute_process(
    COMMAND ${UNSHARE} ${unshare_args} sh -c
      "mount -t tmpfs tmpfs \"$0\" && test ! -e \"$0/res\" && exec env \"$@\""
      ${SOURCE_DIR} ${env} ${program} ${args}
    WORKING_DIRECTORY ${work}/elsewhere
    RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE log)
else()
  message("no private mount namespace here: the source tree stays visible; the log must show "
          "the installed package in use")
  execute_process(COMMAND env ${env} ${program} ${args}
    WORKING_DIRECTORY ${work}/elsewhere
    RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE log)
endif()
message("stdout: ${json}")
if(NOT status EQUAL 0)
  fail("the installed game failed (${status}):\n${log}")
endif()
if(NOT log MATCHES "desktop: game package ${work}/moved/share/fallbeat")
  fail("the installed game did not use its own package:\n${log}")
endif()
string(JSON won ERROR_VARIABLE bad GET "${json}" won)
string(JSON keys ERROR_VARIABLE bad2 GET "${json}" chartSize)
if(bad OR bad2 OR NOT won STREQUAL "ON" OR keys LESS 1)
  fail("the installed game did not clear song 0 with the autoplay bot: ${json}")
endif()
file(REMOVE_RECURSE ${work})
