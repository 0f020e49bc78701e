# Cross build for armhf Linux with Debian's cross compiler and the :armhf multiarch -dev packages;
# test programs run under qemu-user (scripts/cross-test.sh armhf installs all of it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)

# Target libraries and headers live in the multiarch folders of the host's own tree.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The target's JDK for jni.h, libjvm and the java that loads our library (under qemu-user);
# class files are the same everywhere, so the host's javac compiles the test classes.
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-armhf CACHE PATH "JDK of the target")
set(FALLBEAT_JAVAC /usr/bin/javac CACHE FILEPATH "javac of the build machine")
set(FALLBEAT_JAVA ${CMAKE_CURRENT_LIST_DIR}/java-armhf.sh CACHE FILEPATH "java of the target")
# A 32-bit JVM under qemu-user lists no files in an ext4 folder (the host's 64-bit directory
# offsets do not fit its readdir): the play-through keeps its music folder on tmpfs instead.
set(FALLBEAT_JAVA_RUN_DIR /dev/shm/fallbeat-armhf-java-run CACHE PATH "Work folder of the Java play-through")
set(FALLBEAT_DESKTOP OFF CACHE BOOL "Build the SDL2 desktop platform and the native tools")
set(FALLBEAT_BENCH OFF CACHE BOOL "Build the benchmarks")
